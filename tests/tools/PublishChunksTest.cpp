// The chunk indexes quillarn-publish writes beside big plain items: named with their SHA-256 in
// the signed manifest, kept with their item, removed with it, refused where a release file would
// take an index's name; then a signed release with one read by the real Quillarn, which fetches
// only the chunks its installed copy lacks.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/crypto/Sha256.h"
#include "platform/ipc/WindowRegistration.h"
#include "platform/proc/Process.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Environment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestSite.h"
#include "tests/tools/ManifestReading.h"
#include "updater/delta/ChunkIndex.h"

namespace {

namespace stdfs = std::filesystem;
using testsupport::ChildProcess;
using testsupport::RandomBytes;
using testsupport::ReadFile;
using testsupport::WriteFile;

const std::string kBin = QUILLARN_BIN_DIR;
constexpr std::size_t kMiB = 1024 * 1024;

// The lower layer's own hash over the whole string, for comparison with the digests in the
// manifest.
std::string Sha256Of(const std::string& bytes) {
    crypto::Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinishHex();
}

// The value of an attribute of the manifest's item element for name; empty when it has none.
std::string ItemAttribute(const stdfs::path& manifest, const std::string& name, const std::string& attribute) {
    const std::string text = ReadFile(manifest);
    // A plain text search: it relies on name being the first attribute and on names that need no
    // XML escaping.
    const std::size_t item = text.find("<item name=\"" + name + "\"");
    if (item == std::string::npos) return {};
    const std::size_t end = text.find("/>", item);
    // The leading blank keeps the search from matching the tail of a longer attribute name, and
    // the =" after it keeps "chunks" from matching "chunkssha256".
    const std::size_t at = text.find(" " + attribute + "=\"", item);
    // A hit behind the end of this element belongs to a later item.
    if (at == std::string::npos || at > end) return {};
    // Skips the blank, the equals sign and the opening quote: for "chunks" the value starts 9
    // characters after at.
    const std::size_t value = at + attribute.size() + 3;
    return text.substr(value, text.find('"', value) - value);
}

class PublishChunksTest : public ::testing::Test {
protected:
    ChildProcess::Result Publish(std::vector<std::string> options = {}) {
        options.insert(options.end(), {release.string(), site.string()});
        return ChildProcess::Run(kBin + "/quillarn-publish", options);
    }

    // Declared first because release and site are built from it.
    testsupport::TempFolder temp;
    const stdfs::path release = temp / "release";
    const stdfs::path site = temp / "site";
};

TEST_F(PublishChunksTest, EveryPlainItemOfAMebibyteOrMoreGetsAnIndexNamedWithItsDigest) {
    // The sizes surround the limit: this one is above it and no whole number of mebibytes, the
    // next is exactly 1048576 bytes, and almost.dat is one byte short.
    const std::string big = RandomBytes(2 * kMiB + 123, 1);
    const std::string chinese = RandomBytes(kMiB, 2);
    WriteFile(release / "big.dat", big);
    WriteFile(release / "地图.dat", chinese);
    WriteFile(release / "almost.dat", RandomBytes(kMiB - 1, 3));
    WriteFile(release / "pack" / "inside.dat", RandomBytes(2 * kMiB, 4));  // a package stays whole
    const ChildProcess::Result result = Publish({"--new-site"});
    ASSERT_EQ(result.exitCode, 0) << result.err;

    for (const auto& [name, bytes] :
         {std::pair{std::string("big.dat"), big}, std::pair{std::string("地图.dat"), chinese}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ItemAttribute(site / "update.xml", name, "chunks"), name + ".chunks");
        const std::string index = ReadFile(site / (name + ".chunks"));
        EXPECT_EQ(ItemAttribute(site / "update.xml", name, "chunkssha256"), Sha256Of(index));
        std::string problem;
        // Read with the updater's own parser, so the test fails if the two programs disagree on
        // the format.
        const std::optional<ChunkIndex> read = ChunkIndex::Parse(index, problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(read->FileSize(), bytes.size());
        // Integer division rounds down: 1048576 bytes allow an index of at most 3145 bytes.
        EXPECT_LE(index.size(), bytes.size() * 3 / 1000);  // at most 0.3 % of the item
    }
    EXPECT_EQ(ItemAttribute(site / "update.xml", "almost.dat", "chunks"), "");
    EXPECT_EQ(ItemAttribute(site / "update.xml", "pack.zip", "chunks"), "");
    EXPECT_FALSE(stdfs::exists(site / "almost.dat.chunks"));
    EXPECT_FALSE(stdfs::exists(site / "pack.zip.chunks"));
}

TEST_F(PublishChunksTest, AnIndexIsKeptWithItsItemRewrittenWithItAndRemovedWithIt) {
    WriteFile(release / "big.dat", RandomBytes(2 * kMiB, 5));
    ASSERT_EQ(Publish({"--new-site"}).exitCode, 0);
    const std::string firstIndex = ReadFile(site / "big.dat.chunks");
    const std::uint64_t firstSerial = toolstest::ManifestReading::Serial(site / "update.xml");

    // Nothing changed: the same site, serial and index.
    const ChildProcess::Result again = Publish();
    ASSERT_EQ(again.exitCode, 0) << again.err;
    // An unchanged serial shows that publishing the same release again issued no new manifest.
    EXPECT_EQ(toolstest::ManifestReading::Serial(site / "update.xml"), firstSerial);
    EXPECT_EQ(ReadFile(site / "big.dat.chunks"), firstIndex);
    EXPECT_EQ(ItemAttribute(site / "update.xml", "big.dat", "chunkssha256"), Sha256Of(firstIndex));

    // A new release of the item: a new index, named anew.
    WriteFile(release / "big.dat", RandomBytes(2 * kMiB, 6));
    ASSERT_EQ(Publish().exitCode, 0);
    const std::string secondIndex = ReadFile(site / "big.dat.chunks");
    EXPECT_NE(secondIndex, firstIndex);
    EXPECT_EQ(ItemAttribute(site / "update.xml", "big.dat", "chunkssha256"), Sha256Of(secondIndex));

    // The summary names the index beside the item's digests, the JSON gives it with its digest.
    WriteFile(release / "big.dat", RandomBytes(2 * kMiB, 11));
    const ChildProcess::Result json = Publish({"--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    // Matches a piece of the raw text, so the two members must stand next to each other in this
    // order.
    EXPECT_NE(json.out.find("\"chunks\":\"big.dat.chunks\",\"chunksSha256\":\"" +
                            Sha256Of(ReadFile(site / "big.dat.chunks")) + "\""),
              std::string::npos)
        << json.out;
    // Other bytes of the same size once more, because an unchanged item would be reported as kept.
    WriteFile(release / "big.dat", RandomBytes(2 * kMiB, 12));
    const ChildProcess::Result text = Publish();
    EXPECT_NE(text.out.find("changed  big.dat  2097152 bytes  sha256 " + Sha256Of(ReadFile(site / "big.dat")) +
                            "  chunk index big.dat.chunks\n"),
              std::string::npos)
        << text.out;

    // The item becomes small: no index any more, and the old one goes.
    WriteFile(release / "big.dat", RandomBytes(kMiB - 1, 13));
    ASSERT_EQ(Publish().exitCode, 0);
    EXPECT_EQ(ItemAttribute(site / "update.xml", "big.dat", "chunks"), "");
    EXPECT_FALSE(stdfs::exists(site / "big.dat.chunks"));
    WriteFile(release / "big.dat", RandomBytes(2 * kMiB, 14));
    // Brings the index back, so that the removal that follows has one to delete.
    ASSERT_EQ(Publish().exitCode, 0);
    ASSERT_TRUE(stdfs::exists(site / "big.dat.chunks"));

    // The item leaves the release: its index goes with it, and the removal names none.
    stdfs::remove(release / "big.dat");
    // Leaves the release with an item after big.dat is gone.
    WriteFile(release / "readme.txt", "the readme that stays behind, long enough\n");
    ASSERT_EQ(Publish().exitCode, 0);
    EXPECT_FALSE(stdfs::exists(site / "big.dat"));
    EXPECT_FALSE(stdfs::exists(site / "big.dat.chunks"));
    // Searches the whole manifest, so the removed element may not mention an index either.
    EXPECT_EQ(ReadFile(site / "update.xml").find("chunks"), std::string::npos);
}

TEST_F(PublishChunksTest, AReleaseFileWhereAnIndexGoesIsRefusedAndTheSiteLeftAlone) {
    WriteFile(release / "big.dat", RandomBytes(kMiB, 7));
    // Differs from big.dat.chunks in letter case alone and must still count as the same name.
    WriteFile(release / "BIG.dat.chunks", "a file of the release under an index's name\n");
    const ChildProcess::Result result = Publish({"--new-site"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("BIG.dat.chunks: the site keeps the chunk index of big.dat under this name"),
              std::string::npos)
        << result.err;
    // The refusal has to come before anything is created, even though --new-site allowed a new
    // folder.
    EXPECT_FALSE(stdfs::exists(site));
}

TEST_F(PublishChunksTest, ASignedReleaseIsFetchedAsTheChunksTheInstalledCopyLacks) {
    const stdfs::path install = temp / "install";
    const stdfs::path key = temp / "key.pem";
    const ChildProcess::Result made = ChildProcess::Run(kBin + "/quillarn-publish", {"--new-key", key.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The first line printed is the public key, which goes into the installed configuration below.
    const std::string publicKey = made.out.substr(0, made.out.find('\n'));

    std::string old = RandomBytes(3 * kMiB, 8);
    std::string next = old;
    // Overwrites 50000 bytes at 1 MiB; the length does not change.
    next.replace(kMiB, 50000, RandomBytes(50000, 9));
    // Inserts 20000 bytes at 2 MiB and shifts everything behind them. That tail can be reused only
    // if chunks are recognised by content and not by their offset.
    next.insert(2 * kMiB, RandomBytes(20000, 10));
    WriteFile(release / "big.dat", next);
    const ChildProcess::Result published = Publish({"--new-site", "--sign", key.string(), "--expires", "+30d"});
    ASSERT_EQ(published.exitCode, 0) << published.err;

    testsupport::TestSite server;
    server.ServeFiles(site.string());
    stdfs::create_directories(install);
    stdfs::copy_file(kBin + "/Quillarn", install / "Quillarn");
    WriteFile(install / "Orrinvale", "#!/bin/sh\nexit 0\n");
    stdfs::permissions(install / "Orrinvale", stdfs::perms::owner_all);
    // Points the installed copy at the local server and gives it the key that the manifest was
    // signed with.
    WriteFile(install / "Quillarn.INI",
              "[Download]\nsite1=" + server.BaseUrl() + "\n[Security]\nPublicKey=" + publicKey + "\n");
    // The installed file is the old version, the source of the chunks that need no download.
    WriteFile(install / "big.dat", old);
    stdfs::create_directories(temp / "windows");
    stdfs::permissions(temp / "windows", stdfs::perms::owner_all);
    testsupport::ScopedEnvironment windows("QUILLARN_WINDOW_DIR", (temp / "windows").string());
    testsupport::ScopedEnvironment headless("QUILLARN_HEADLESS", std::string("1"));
    // Registered after the window folder is set and held until the test ends, so it is there for
    // the whole run of the child; it answers each message with 0.
    const auto lobby = std::make_unique<ipc::WindowRegistration>("QVXOrrinvaleClass", "lobby",
                                                                 [](const ipc::Message&) { return int64_t(0); });
    const int pid = proc::SpawnWaitable((install / "Quillarn").string(), {}, install.string());
    ASSERT_EQ(proc::WaitExitCode(pid), 0);

    // Compared inside EXPECT_TRUE so that a failure does not print megabytes of random bytes.
    EXPECT_TRUE(ReadFile(install / "big.dat") == next);
    const std::string log = ReadFile(install / "Quillarn.log");
    const std::size_t line = log.find("item big.dat: ");
    ASSERT_NE(line, std::string::npos) << log;
    unsigned long long reused = 0, kept = 0, fetched = 0;
    // Steps back 40 characters from "bytes reused" to reach the start of that same line, since the
    // log may hold other lines about this item.
    ASSERT_EQ(std::sscanf(log.c_str() + log.find("item big.dat: ", log.find("bytes reused") - 40),
                          "item big.dat: %llu bytes reused from the installed file, %llu kept from an earlier run, "
                          "%llu fetched",
                          &reused, &kept, &fetched),
              3)
        << log;
    // 70000 bytes are new (50000 replaced, 20000 inserted). Chunks that straddle an edge of a
    // change must be fetched whole, for which 6 * 64 KiB = 393216 bytes are allowed. Of 3165728
    // bytes at least 2702512 must therefore be reused.
    EXPECT_GE(reused, next.size() - 70000 - 6 * 64 * 1024);
    // The same allowance seen from the other side, with the index itself counted as fetched.
    EXPECT_LE(fetched, 70000 + 6 * 64 * 1024 + stdfs::file_size(site / "big.dat.chunks"));
    // This is the first run in the folder, so no earlier one can have left parts behind.
    EXPECT_EQ(kept, 0u);
    const std::vector<std::string> requests = server.Requests();
    // The index is requested once and not again for each chunk.
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/big.dat.chunks"), 1);
}

}  // namespace
