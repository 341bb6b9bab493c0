// A whole run of the real updater killed while it fetches a big item's ranges: the chunks it
// had written in the download folder's copy are checked there by the next run and kept, and
// only the ranges the killed run never got are asked for again.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/proc/Process.h"
#include "tests/run/RunningPrograms.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"

namespace fsys = std::filesystem;

namespace {

using testsupport::RandomBytes;

const std::string kBin = QUILLARN_BIN_DIR;
constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * kKiB;

using testsupport::ReadFile;
using testsupport::WriteFile;

using runtests::ProcessesOf;
using runtests::WaitUntil;

struct ByteRange {
    std::size_t first = 0, last = 0;  // both included, as in a Range header
    std::size_t Length() const { return last - first + 1; }
    bool Overlaps(const ByteRange& other) const { return first <= other.last && other.first <= last; }
};

bool ParseRange(const std::string& header, ByteRange& range) {
    unsigned long long a = 0, b = 0;
    char end = 0;
    if (std::sscanf(header.c_str(), "bytes=%llu-%llu%c", &a, &b, &end) != 2 || a > b) return false;
    range = {std::size_t(a), std::size_t(b)};
    return true;
}

// The big item on the site. Range requests are answered here (206 with the bytes asked for);
// while held, only the first `servedWhole` of them are, and every later one gets no answer at
// all until the hold ends, so a run is stuck with exactly those ranges in.
class RangedItem {
public:
    explicit RangedItem(std::string body) : m_body(std::move(body)) {}

    void Hold(int servedWhole) {
        std::lock_guard lock(m_mutex);
        m_holding = true;
        m_servedWhole = servedWhole;
    }
    // Lets the held requests go (their connections are gone by then) and forgets the requests
    // seen so far: those recorded from now on are the next run's.
    void EndHold() {
        {
            std::lock_guard lock(m_mutex);
            m_holding = false;
            m_served.clear();
            m_asked.clear();
        }
        m_released.notify_all();
    }
    std::vector<ByteRange> Served() const {
        std::lock_guard lock(m_mutex);
        return m_served;
    }
    std::vector<ByteRange> Asked() const {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }
    int WholeRequests() const {
        std::lock_guard lock(m_mutex);
        return m_wholeRequests;
    }

    void Handle(const httplib::Request& request, httplib::Response& response) {
        const_cast<httplib::Request&>(request).ranges.clear();  // answered here, not by the library
        ByteRange range;
        if (!ParseRange(request.get_header_value("Range"), range) || range.last >= m_body.size()) {
            std::lock_guard lock(m_mutex);
            ++m_wholeRequests;
            response.set_content(m_body, "application/octet-stream");
            return;
        }
        {
            std::unique_lock lock(m_mutex);
            m_asked.push_back(range);
            if (m_holding && int(m_asked.size()) > m_servedWhole) {
                m_released.wait(lock, [this] { return !m_holding; });
                response.status = 503;
                return;
            }
            m_served.push_back(range);
        }
        response.status = 206;
        response.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                 std::to_string(range.last) + "/" + std::to_string(m_body.size()));
        response.set_content(m_body.substr(range.first, range.Length()), "application/octet-stream");
    }

private:
    const std::string m_body;
    mutable std::mutex m_mutex;  // guards the members below
    std::condition_variable m_released;
    bool m_holding = false;
    int m_servedWhole = 0;
    std::vector<ByteRange> m_served;  // answered whole
    std::vector<ByteRange> m_asked;   // every range request, held ones included
    int m_wholeRequests = 0;
};

class KilledRunTest : public ::testing::Test {
protected:
    KilledRunTest() {
        m_install = m_root / "install";
        fsys::create_directories(m_install);
        fsys::create_directories(m_root / "windows");
        fsys::permissions(m_root / "windows", fsys::perms::owner_all);
        setenv("QUILLARN_WINDOW_DIR", (m_root / "windows").c_str(), 1);
        setenv("QUILLARN_HEADLESS", "1", 1);
        for (const char* program : {"Orrinvale", "Quillarn"})
            fsys::copy_file(kBin + "/" + program, m_install / program);
    }
    ~KilledRunTest() override {
        StopPrograms(SIGKILL);
        if (m_item) m_item->EndHold();  // before the site stops: it waits for its answers
    }

    // The updater first, so it cannot start another lobby, then the lobbies.
    void StopPrograms(int signal) {
        for (const char* program : {"Quillarn", "Orrinvale"}) {
            const std::string path = (m_install / program).string();
            WaitUntil(
                [&] {
                    for (int pid : ProcessesOf(path)) ::kill(pid, signal);
                    return ProcessesOf(path).empty();
                },
                20);
        }
    }

    void Publish(const fsys::path& release) {
        const int pid = proc::SpawnWaitable(kBin + "/quillarn-publish", {"--new-site", release.string(), m_site.string()},
                                            m_root.string());
        ASSERT_EQ(proc::WaitExitCode(pid), 0);
    }

    int StartLobby() { return proc::SpawnWaitable((m_install / "Orrinvale").string(), {}, m_install.string()); }

    std::vector<std::string> LobbyEvents() const {
        std::vector<std::string> lines;
        std::istringstream in(testsupport::ReadFileIfPresent(m_install / "lobby.log").value_or(""));
        for (std::string line; std::getline(in, line);)
            if (line.rfind("start", 0) == 0 || line.rfind("notify", 0) == 0) lines.push_back(line);
        return lines;
    }

    std::string RunLog() const { return testsupport::ReadFileIfPresent(m_install / "Quillarn.log").value_or(""); }

    // Whether the download folder's copy holds the release's bytes of every range given.
    bool Holds(const std::vector<ByteRange>& ranges, const std::string& next) const {
        const std::string held = testsupport::ReadFileIfPresent(m_install / "Update/big.dat").value_or("");
        for (const ByteRange& range : ranges)
            if (held.size() <= range.last || held.compare(range.first, range.Length(), next, range.first,
                                                          range.Length()) != 0)
                return false;
        return !ranges.empty();
    }

    testsupport::TempFolder m_temp;
    const fsys::path m_root = m_temp.Path();
    const fsys::path m_site = m_root / "site";
    fsys::path m_install;
    std::shared_ptr<RangedItem> m_item;
    // Enough workers for every range held at once besides the manifest's and the index's.
    testsupport::TestSite m_server{testsupport::TestSite::Connections::kept, 32};  // stops after the hold ends
};

// The run log's figures for the item ("reused", "kept", "fetched"), in this order; empty without the line.
std::vector<unsigned long long> LoggedFigures(const std::string& log) {
    const char* kLine =
        "item big.dat: %llu bytes reused from the installed file, %llu kept from an earlier run, %llu fetched";
    const std::size_t at = log.rfind("item big.dat: ", log.rfind(" bytes reused from the installed file"));
    unsigned long long figures[3] = {};
    if (at == std::string::npos || std::sscanf(log.c_str() + at, kLine, &figures[0], &figures[1], &figures[2]) != 3)
        return {};
    return {figures[0], figures[1], figures[2]};
}

TEST_F(KilledRunTest, AKilledRunsChunksAreKeptAndTheirRangesNotAskedForAgain) {
    // Six changes a megabyte apart: six ranges, all in flight at once.
    const std::string old = RandomBytes(6 * kMiB, 21);
    std::string next = old;
    for (unsigned i = 0; i < 6; ++i) next.replace(i * kMiB + 300 * kKiB, 100 * kKiB, RandomBytes(100 * kKiB, 22 + i));
    WriteFile(m_install / "big.dat", old);
    const fsys::path release = m_root / "release";
    WriteFile(release / "big.dat", next);
    Publish(release);
    ASSERT_TRUE(fsys::exists(m_site / "big.dat.chunks"));

    m_server.ServeFiles(m_site.string());
    m_item = std::make_shared<RangedItem>(next);
    m_server.Route("/big.dat", [item = m_item](const httplib::Request& q, httplib::Response& r) { item->Handle(q, r); });
    WriteFile(m_install / "Quillarn.INI", "[Download]\nsite1=" + m_server.BaseUrl() + "\n");

    constexpr int kServedWhole = 3;
    m_item->Hold(kServedWhole);
    const int firstLobby = StartLobby();
    ASSERT_TRUE(WaitUntil([&] {
        return int(m_item->Asked().size()) > kServedWhole && Holds(m_item->Served(), next);
    })) << RunLog();
    const std::vector<ByteRange> completed = m_item->Served();
    ASSERT_EQ(completed.size(), std::size_t(kServedWhole));
    ASSERT_EQ(ProcessesOf((m_install / "Quillarn").string()).size(), 1u);
    StopPrograms(SIGKILL);
    proc::WaitExitCode(firstLobby);
    EXPECT_EQ(RunLog().find(" bytes reused from the installed file"), std::string::npos) << RunLog();
    EXPECT_TRUE(ReadFile(m_install / "big.dat") == old);
    std::size_t completedBytes = 0;
    for (const ByteRange& range : completed) completedBytes += range.Length();

    m_item->EndHold();
    const int secondLobby = StartLobby();
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> events = LobbyEvents();
        return !events.empty() && events.back() == "start -noupdate";
    })) << RunLog();
    ASSERT_TRUE(WaitUntil([&] { return ProcessesOf((m_install / "Quillarn").string()).empty(); }));
    EXPECT_EQ(proc::WaitExitCode(secondLobby), 0);  // it ended on "notify 1"

    EXPECT_TRUE(ReadFile(m_install / "big.dat") == next);
    const std::vector<ByteRange> asked = m_item->Asked();
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(m_item->WholeRequests(), 0);
    std::size_t askedBytes = 0;
    for (const ByteRange& range : asked) {
        askedBytes += range.Length();
        for (const ByteRange& done : completed)
            EXPECT_FALSE(range.Overlaps(done)) << "asked again for bytes " << range.first << "-" << range.last
                                               << " of the range " << done.first << "-" << done.last << " served";
    }
    const std::vector<unsigned long long> figures = LoggedFigures(RunLog());
    ASSERT_EQ(figures.size(), 3u) << RunLog();
    EXPECT_GE(figures[1], completedBytes);  // kept from the killed run
    EXPECT_EQ(figures[0] + figures[1] + askedBytes, next.size());
    EXPECT_EQ(figures[2], askedBytes + fsys::file_size(m_site / "big.dat.chunks"));  // the index came too
}

}  // namespace
