// Whole runs (no window) of a big item that the manifest names a chunk index for: the new file
// assembled from the installed one and the ranges it lacks, the reuse it reaches for each kind
// of change, every way it falls back to the whole fetch, a site that serves wrong bytes, and a
// run cancelled or cut and then continued.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/crypto/Sha256.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"
#include "tests/updater/RunFixture.h"
#include "updater/check/ManifestReader.h"
#include "updater/delta/ChunkIndexBuilder.h"
#include "updater/delta/DeltaFetch.h"

namespace {

using testsupport::RandomBytes;

using testsupport::DigestOf;

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMaxChunk = 64 * kKiB;

std::string Sha256Of(const std::string& bytes) {
    crypto::Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinishHex();
}

// The big item on the test site: whole bodies and single ranges ("bytes=a-b") the way nginx
// answers them, or with the faults asked for; counts the body bytes that went out.
class ServedItem {
public:
    explicit ServedItem(std::string body) : m_body(std::move(body)) {}

    bool rangesAnsweredWhole = false;              // a range request gets 200 and the whole body
    std::optional<std::size_t> wrongByteInRanges;  // this byte differs in every range reply
    std::optional<std::size_t> wrongByteAlways;    // ... and in the whole body too
    std::optional<std::size_t> cutRangesAfter;     // each range reply drops the connection after this many bytes
    bool rangesShifted = false;                    // a range request gets the range one byte further on

    std::uint64_t BytesSent() const { return m_sent; }
    int RangeRequests() const { return m_ranges; }

    void Handle(const httplib::Request& request, httplib::Response& response) {
        const_cast<httplib::Request&>(request).ranges.clear();  // answered here, not by the library
        std::size_t first = 0, last = m_body.size() - 1;
        const bool ranged = ParseRange(request.get_header_value("Range"), first, last) && !rangesAnsweredWhole;
        std::string sent = m_body;
        if (wrongByteAlways) sent[*wrongByteAlways] ^= 0x55;
        if (ranged && wrongByteInRanges) sent[*wrongByteInRanges] ^= 0x55;
        if (ranged && rangesShifted && last + 1 < m_body.size()) {
            ++first;
            ++last;
        }
        if (ranged) {
            ++m_ranges;
            response.status = 206;
            response.set_header("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                                                     std::to_string(m_body.size()));
        } else {
            first = 0;
            last = m_body.size() - 1;
        }
        auto body = std::make_shared<std::string>(sent.substr(first, last - first + 1));
        const std::size_t end = ranged && cutRangesAfter ? std::min(*cutRangesAfter, body->size()) : body->size();
        response.set_content_provider(
            body->size(), "application/octet-stream",
            [this, body, end](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                if (offset >= end) return false;  // drops the connection
                const std::size_t n = std::min(length, end - offset);
                m_sent += n;
                return sink.write(body->data() + offset, n);
            });
    }

private:
    static bool ParseRange(const std::string& header, std::size_t& first, std::size_t& last) {
        unsigned long long a = 0, b = 0;
        char end = 0;
        if (std::sscanf(header.c_str(), "bytes=%llu-%llu%c", &a, &b, &end) != 2) return false;
        first = a;
        last = b;
        return first <= last;
    }

    std::string m_body;
    std::atomic<std::uint64_t> m_sent{0};
    std::atomic<int> m_ranges{0};
};

class DeltaRunTest : public ::testing::Test, protected testsupport::RunFixture {
protected:
    DeltaRunTest() {
        m_folder.WriteIni("[Download]\nsite1=" + m_site.BaseUrl() + "\n");
        m_folder.Write("Orrinvale", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(m_folder.Path() + "Orrinvale", std::filesystem::perms::owner_all);
        m_context.sessionOptions.receiveTimeoutMs = 5000;
        KeepLog();
    }
    ~DeltaRunTest() override {
        m_run.reset();
        m_session.reset();
    }

    std::string IndexOf(const std::string& body) {
        const std::string path = (m_work.Path() / "indexed").string();
        testsupport::WriteFile(path, body);
        return ChunkIndexBuilder::Build(path).Serialize();
    }

    // The site's release: the item, its index (or other bytes served as one), and the manifest
    // naming the index with the SHA-256 given (by default the served index's).
    void Publish(const std::string& body, std::optional<std::string> index = std::nullopt,
                 std::optional<std::string> indexSha256 = std::nullopt) {
        m_item = std::make_shared<ServedItem>(body);
        m_site.Route("/big.dat",
                     [item = m_item](const httplib::Request& q, httplib::Response& r) { item->Handle(q, r); });
        const std::string served = index.value_or(IndexOf(body));
        m_indexSize = served.size();
        m_site.Serve("/big.dat.chunks", served);
        m_site.Serve("/update.xml",
                     "<manifest><velmora><item name=\"big.dat\" size=\"" + std::to_string(body.size()) + "\" key=\"" +
                         DigestOf(body) + "\" sha256=\"" + Sha256Of(body) +
                         "\" chunks=\"big.dat.chunks\" chunkssha256=\"" + indexSha256.value_or(Sha256Of(served)) +
                         "\"/></velmora></manifest>",
                     "text/xml");
    }

    // One run, from the check on, with a fresh queue and session as a new program run has.
    std::vector<std::string> RunOnce() {
        m_run.reset();
        m_session.reset();
        m_queue.clear();
        RunSettings settings = RunSettings::Read(m_context);
        m_session = std::make_unique<net::Session>(settings.agent, settings.sessionOptions);
        m_runAbort = std::make_unique<AbortSignal>();  // raised once, never lowered: one per run
        m_run =
            std::make_unique<UpdateRun>(std::move(settings), m_queue, m_session.get(), *m_runAbort, m_callbacks, m_log);
        const std::size_t before = m_observer.Events().size();
        EXPECT_EQ(m_run->Check(m_site.BaseUrl() + "update.xml"), 1);
        m_run->Run();
        const std::vector<std::string> all = m_observer.Events();
        return std::vector<std::string>(all.begin() + long(before), all.end());
    }

    std::string Installed() const { return m_folder.Read("big.dat"); }
    // The figure the run log gives for the item's last delta fetch ("reused", "kept", "fetched").
    std::uint64_t Logged(const char* what) const {
        const std::string log = LogText();
        const std::size_t at = log.rfind("item big.dat: ", log.rfind(" bytes reused from the installed file"));
        unsigned long long figures[3] = {};
        if (at == std::string::npos ||
            std::sscanf(log.c_str() + at,
                        "item big.dat: %llu bytes reused from the installed file, %llu kept from an earlier run, "
                        "%llu fetched",
                        &figures[0], &figures[1], &figures[2]) != 3)
            return 0;
        const std::string which(what);
        return figures[which == "reused" ? 0 : which == "kept" ? 1 : 2];
    }

    testsupport::TempFolder m_work;
    testsupport::TestSite m_site;
    std::shared_ptr<ServedItem> m_item;
    std::size_t m_indexSize = 0;
    std::unique_ptr<AbortSignal> m_runAbort;
};

// ---- which items are fetched by their chunks ----

TEST(ChunkIndexAttributesTest, AreReadWhenWholeAndPassedByOtherwise) {
    const std::string sha(64, 'c');
    auto read = [](const std::string& attributes, const std::string& name = "big.dat") {
        const std::string xml = "<manifest><velmora><item name=\"" + name +
                                "\" size=\"3000000\" key=\"0123456789abcdef0123456789abcdef\" " + attributes +
                                "/></velmora></manifest>";
        const std::optional<Manifest> manifest = ManifestReader::Read(xml, "Quillarn");
        EXPECT_TRUE(manifest && !manifest->malformed && manifest->items.size() == 1u) << xml;
        return manifest ? manifest->items.at(0) : ManifestItem{};
    };
    const ManifestItem whole = read("chunks=\"big.dat.chunks\" chunkssha256=\"" + std::string(64, 'C') + "\"");
    EXPECT_EQ(whole.chunkIndex.name, "big.dat.chunks");
    EXPECT_EQ(whole.chunkIndex.sha256, sha);  // lower case
    EXPECT_EQ(whole.chunkIndex.itemSize, 3000000u);
    // Anything short of that leaves the item to the whole fetch, and the rest of the manifest holds.
    for (const std::string& spoilt : std::vector<std::string>{
             std::string("chunks=\"big.dat.chunks\""), "chunkssha256=\"" + sha + "\"",
             std::string("chunks=\"big.dat.chunks\" chunkssha256=\"abc\""),
             "chunks=\"../big.dat.chunks\" chunkssha256=\"" + sha + "\"", "chunks=\"\" chunkssha256=\"" + sha + "\"",
             "chunks=\"a:b\" chunkssha256=\"" + sha + "\""}) {
        SCOPED_TRACE(spoilt);
        EXPECT_FALSE(read(spoilt).chunkIndex.Named());
    }
}

TEST_F(DeltaRunTest, OnlyAPlainFileInstalledAtItsPlaceWithAnIndexIsFetchedByItsChunks) {
    m_folder.Write("big.dat", "installed");
    m_folder.Write("maps.zip", "installed");
    std::filesystem::create_directories(m_folder.Path() + "folder.dat");
    const ChunkIndexRef index{"x.chunks", std::string(64, 'a'), 10};
    auto item = [&](const char* name, ChunkIndexRef ref) {
        UpdateItem queued;
        queued.place = ItemPlace::Of(name, "Quillarn");
        queued.chunkIndex = std::move(ref);
        return queued;
    };
    const std::string here = m_folder.Path();
    EXPECT_TRUE(DeltaFetch::Applies(item("big.dat", index), here));
    EXPECT_FALSE(DeltaFetch::Applies(item("big.dat", {}), here));        // no index named
    EXPECT_FALSE(DeltaFetch::Applies(item("other.dat", index), here));   // nothing installed
    EXPECT_FALSE(DeltaFetch::Applies(item("folder.dat", index), here));  // a folder is in its place
    EXPECT_FALSE(DeltaFetch::Applies(item("maps.zip", index), here));    // a package stays whole
    EXPECT_FALSE(DeltaFetch::Applies(item("Quillarn", index), here));    // so does the updater itself
}

// ---- what is reused for each kind of change ----

struct ReuseCase {
    const char* label;
    std::function<std::string()> old;                         // the installed file
    std::function<std::string(const std::string& old)> next;  // the release's
    std::size_t changed;                                      // bytes of the new file the old one lacks
};
void PrintTo(const ReuseCase& c, std::ostream* out) { *out << c.label; }

const std::string& Original() {
    static const std::string bytes = RandomBytes(3 * 1024 * kKiB, 1);
    return bytes;
}
std::string Overwritten(std::string bytes, std::size_t at, std::size_t length, unsigned seed) {
    bytes.replace(at, length, RandomBytes(length, seed));
    return bytes;
}

class ReuseTest : public DeltaRunTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(ReuseTest, FetchesLittleMoreThanWhatChanged) {
    const ReuseCase& c = GetParam();
    const std::string old = c.old();
    const std::string next = c.next(Original());
    m_folder.Write("big.dat", old);
    Publish(next);

    EXPECT_EQ(RunOnce(), (std::vector<std::string>{"started big.dat", "verified big.dat", "finished"}));
    EXPECT_TRUE(Installed() == next);
    // Only ranges: never the whole file. At most a chunk on each side of every change is
    // fetched on top of it (two at a change's far end, where the cuts may need a chunk to find
    // their way back), and each changed byte once.
    EXPECT_EQ(m_item->BytesSent(), Logged("fetched") - m_indexSize);
    EXPECT_GE(m_item->BytesSent(), c.changed);
    EXPECT_LE(m_item->BytesSent(), std::min(next.size(), c.changed + 3 * kMaxChunk * (c.changed > 0 ? 3 : 1)));
    EXPECT_EQ(Logged("reused") + m_item->BytesSent(), next.size());
    // The item's figures are what this run fetched; the run's fill the item's share of the queue.
    const RunProgress last = m_observer.LastProgress();
    EXPECT_EQ(last.fileSize, Logged("fetched"));
    EXPECT_EQ(last.fileReceived, Logged("fetched"));
    EXPECT_EQ(last.runReceived, next.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReuseTest,
    ::testing::Values(ReuseCase{"a change at the start", Original,
                                [](const std::string& o) { return Overwritten(o, 0, 20000, 2); }, 20000},
                      ReuseCase{"a change in the middle", Original,
                                [](const std::string& o) { return Overwritten(o, 1500000, 30000, 3); }, 30000},
                      ReuseCase{"a change at the end", Original,
                                [](const std::string& o) { return Overwritten(o, o.size() - 5000, 5000, 4); }, 5000},
                      ReuseCase{"an insertion", Original,
                                [](const std::string& o) {
                                    std::string n = o;
                                    n.insert(1000000, RandomBytes(100000, 5));
                                    return n;
                                },
                                100000},
                      ReuseCase{"a removal", Original,
                                [](const std::string& o) {
                                    std::string n = o;
                                    n.erase(2000000, 200000);
                                    return n;
                                },
                                0},
                      ReuseCase{"an empty old file", [] { return std::string(); },
                                [](const std::string& o) { return o; }, 3 * 1024 * kKiB},
                      ReuseCase{"a damaged installed copy",
                                [] { return Overwritten(Overwritten(Original(), 100000, 1000, 6), 2500000, 1000, 7); },
                                [](const std::string& o) { return Overwritten(o, 1200000, 10000, 8); }, 12000},
                      ReuseCase{"the old file moved its parts around",
                                [] { return Original().substr(1500000) + Original().substr(0, 1500000); },
                                [](const std::string& o) { return o; }, 0},
                      ReuseCase{"a new file that reuses nothing", Original,
                                [](const std::string&) { return RandomBytes(2000000, 9); }, 2000000}));

// ---- when it gives up and fetches the whole item ----

class FallbackTest;
struct FallbackCase {
    const char* label;
    std::function<void(FallbackTest& test, const std::string& next)> publish;
    std::function<void(ServedItem& item)> fault;
    const char* logged;  // why, as the run log says it
};
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.label; }

class FallbackTest : public DeltaRunTest, public ::testing::WithParamInterface<FallbackCase> {
public:
    void PublishAs(const std::string& next, std::optional<std::string> index, std::optional<std::string> sha256) {
        Publish(next, std::move(index), std::move(sha256));
    }
    std::string IndexFor(const std::string& body) { return IndexOf(body); }
    testsupport::TestSite& Site() { return m_site; }
};

TEST_P(FallbackTest, EndsWithTheNewFileFetchedWhole) {
    const FallbackCase& c = GetParam();
    const std::string next = Overwritten(Original(), 1000000, 40000, 10);
    m_folder.Write("big.dat", Original());
    c.publish(*this, next);
    if (c.fault) c.fault(*m_item);

    EXPECT_EQ(RunOnce(),
              (std::vector<std::string>{"started big.dat", "started big.dat", "verified big.dat", "finished"}));
    EXPECT_TRUE(Installed() == next);
    EXPECT_NE(LogText().find(std::string("big.dat: ") + c.logged + "; fetching it whole"), std::string::npos)
        << LogText();
    EXPECT_EQ(LogText().find("bytes reused from the installed file"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTest,
    ::testing::Values(
        FallbackCase{"the site answers a range with the whole file",
                     [](FallbackTest& t, const std::string& n) { t.PublishAs(n, {}, {}); },
                     [](ServedItem& item) { item.rangesAnsweredWhole = true; },
                     "the site answered a range with the whole file (status 200)"},
        FallbackCase{"the index fails its digest",
                     [](FallbackTest& t, const std::string& n) { t.PublishAs(n, {}, std::string(64, 'a')); },
                     {},
                     "its chunk index fails its digest"},
        FallbackCase{
            "the index does not read",
            [](FallbackTest& t, const std::string& n) { t.PublishAs(n, std::string("QLNCHIDX but no more"), {}); },
            {},
            "its chunk index does not read (its header is cut short)"},
        FallbackCase{"the index's chunks do not add up to the item's size",
                     [](FallbackTest& t, const std::string& n) {
                         auto& test = t;
                         test.PublishAs(n, test.IndexFor(n.substr(0, n.size() - 1)), {});
                     },
                     {},
                     "its chunk index's chunks do not add up to the item's size"},
        FallbackCase{"a fetched chunk fails its digest",
                     [](FallbackTest& t, const std::string& n) { t.PublishAs(n, {}, {}); },
                     [](ServedItem& item) { item.wrongByteInRanges = 1010000; }, "a fetched chunk fails its digest"},
        FallbackCase{"the site answers a range with another one",
                     [](FallbackTest& t, const std::string& n) { t.PublishAs(n, {}, {}); },
                     [](ServedItem& item) { item.rangesShifted = true; },
                     "the site did not answer a range with it (status 206)"},
        FallbackCase{"the index describes another file of the item's size",
                     [](FallbackTest& t, const std::string& n) { t.PublishAs(n, t.IndexFor(Original()), {}); },
                     {},
                     "the assembled file's MD5 does not match the manifest's key"},
        FallbackCase{"the index is longer than any worth reading",
                     [](FallbackTest& t, const std::string& n) {
                         t.PublishAs(n, t.IndexFor(n) + std::string(n.size() / 32, 'x'), {});
                     },
                     {},
                     "its chunk index is longer than any index worth reading for its size"},
        FallbackCase{"the index is missing on the site",
                     [](FallbackTest& t, const std::string& n) {
                         auto& test = t;
                         test.PublishAs(n, {}, {});
                         test.Site().ServeStatus("/big.dat.chunks", 404, "<html>not here</html>");
                     },
                     {},
                     "its chunk index could not be had (status 404)"}));

TEST_F(DeltaRunTest, ASiteServingAWrongByteEndsInTheBoxWithTheOldFileKept) {
    const std::string next = Overwritten(Original(), 1000000, 40000, 11);
    m_folder.Write("big.dat", Original());
    Publish(next);
    m_item->wrongByteAlways = 1010000;

    const std::vector<std::string> events = RunOnce();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].rfind("failed big.dat: ", 0), 0u) << events[2];
    EXPECT_TRUE(Installed() == Original());
    EXPECT_NE(LogText().find("a fetched chunk fails its digest; fetching it whole"), std::string::npos);
}

TEST_F(DeltaRunTest, ANewFileMadeOfTheOldOnesPartsTakesAlmostNoRange) {
    // The chunks are found wherever they are in the installed file: only those at the seams come.
    std::string next = Original();
    std::swap_ranges(next.begin(), next.begin() + 500000, next.begin() + 1000000);
    m_folder.Write("big.dat", Original());
    Publish(next);
    EXPECT_EQ(RunOnce(), (std::vector<std::string>{"started big.dat", "verified big.dat", "finished"}));
    EXPECT_TRUE(Installed() == next);
    EXPECT_LE(m_item->BytesSent(), 8 * kMaxChunk);
    EXPECT_GE(Logged("reused"), next.size() - 8 * kMaxChunk);
}

// ---- interrupted runs ----

TEST_F(DeltaRunTest, ACancelledRunKeepsWhatItAssembledAndTheNextFetchesOnlyTheRest) {
    const std::string next = RandomBytes(2500000, 12);  // nothing to reuse: all of it comes as ranges
    m_folder.Write("big.dat", Original());
    Publish(next);
    m_observer.onBytes = [this](const RunProgress& progress) {
        if (progress.fileReceived > m_indexSize + 600000) m_runAbort->Raise();
    };
    EXPECT_EQ(RunOnce(), (std::vector<std::string>{"started big.dat", "cancelled"}));
    EXPECT_TRUE(Installed() == Original());
    // The site may have pushed more into the connection than the run took from it.
    const std::uint64_t first = m_item->BytesSent();

    m_observer.onBytes = nullptr;
    EXPECT_EQ(RunOnce(), (std::vector<std::string>{"started big.dat", "verified big.dat", "finished"}));
    EXPECT_TRUE(Installed() == next);
    const std::uint64_t second = m_item->BytesSent() - first;
    // What the first run assembled is kept, not fetched again (the chunk cut short by Cancel at most).
    EXPECT_GE(Logged("kept"), 600000u - kMaxChunk);
    EXPECT_EQ(Logged("kept") + second, next.size());
    EXPECT_LE(second, next.size() - 600000 + kMaxChunk);
}

TEST_F(DeltaRunTest, ACutConnectionFailsTheRunWithTheChunksKeptForTheNext) {
    const std::string next = RandomBytes(2500000, 13);
    m_folder.Write("big.dat", Original());
    Publish(next);
    m_item->cutRangesAfter = 300000;  // every try of the range gets this far and no further

    const std::vector<std::string> events = RunOnce();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].rfind("failed big.dat: ", 0), 0u) << events[1];
    EXPECT_TRUE(Installed() == Original());
    EXPECT_NE(LogText().find("a range was cut at byte"), std::string::npos);

    m_item->cutRangesAfter.reset();
    EXPECT_EQ(RunOnce(), (std::vector<std::string>{"started big.dat", "verified big.dat", "finished"}));
    EXPECT_TRUE(Installed() == next);
    // Three tries got about 300 000 bytes each, less a chunk cut short at each end.
    EXPECT_GE(Logged("kept"), 3 * (300000 - kMaxChunk));
}

}  // namespace
