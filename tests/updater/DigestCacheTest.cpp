// The installed files' digest cache: trusted only while a file's record is unchanged and older
// than the cache, ignored whole when damaged or made for another folder, filled by an install.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/fs/File.h"
#include "platform/fs/FileException.h"
#include "platform/fs/FileStat.h"
#include "platform/text/Text.h"
#include "tests/support/TestSite.h"
#include "tests/updater/UpdateRunFixture.h"
#include "tests/updater/RunFixture.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/records/DigestCache.h"

using testsupport::DigestOf;
using testsupport::ProgramFolder;

namespace {

namespace stdfs = std::filesystem;

// Has the form of a digest but belongs to none of the contents written here. When it comes back,
// the answer can only be from the cache, since reading the file would give another.
const std::string kFake = "0123456789abcdef0123456789abcdef";

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. For a missing file
// the test is marked failed and goes on with an empty record.
fs::FileStat StatOf(const std::string& path) {
    const auto stat = fs::GetFileStat(path);
    EXPECT_TRUE(stat.has_value()) << path;
    return stat.value_or(fs::FileStat{});
}

// The records count nanoseconds from the system clock's epoch, while the file clock may have an
// epoch of its own, so the value is converted and not used directly.
stdfs::file_time_type FileTimeOfNs(std::int64_t ns) {
    return std::chrono::file_clock::from_sys(
        std::chrono::sys_time<std::chrono::nanoseconds>(std::chrono::nanoseconds(ns)));
}

// The digest a fresh cache of the folder gives while the file cannot be read (another writer
// holds it): nullopt when the cache had to read the file.
std::optional<std::string> FromCacheOnly(const std::string& folder, const std::string& name) {
    // Opened without truncating, so the contents stay as they are while the open writer prevents a
    // read. It has to be open before the cache is asked and is closed on return.
    fs::File writer(folder + name, fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::shareDenyNone);
    DigestCache cache(folder);
    try {
        // A remembered digest is returned without touching the file. Otherwise the cache tries to
        // read it, and the writer makes that throw.
        return cache.DigestOf(name, StatOf(folder + name));
    } catch (const fs::FileException&) {
        return std::nullopt;
    }
}

// The cache's writing moved past the clock tick of every change so far.
void WrittenLater(const std::string& folder) {
    // An entry counts only if the file's change time lies before the cache file's modification
    // time, and a test can write both within one tick. Call this after the cache is saved, as it
    // moves the time of the file that exists now.
    const auto path = folder + DigestCache::kFileName;
    stdfs::last_write_time(path, stdfs::last_write_time(path) + std::chrono::seconds(2));
}

// A cache that holds a digest the file does not have, under the file's current record: the
// state a change within the cache's clock tick could leave.
void RememberFake(const std::string& folder, const std::string& name) {
    // Stores the wrong digest under the file's true record, so nothing but the time rule, damage
    // or another folder can keep the cache from giving it out.
    DigestCache cache(folder);
    cache.Remember(name, StatOf(folder + name), kFake);
    cache.Save(false);
}

class DigestCacheTest : public ::testing::Test {
protected:
    std::string Folder() const { return m_folder.Path(); }

    ProgramFolder m_folder;
};

// The inner block ends the first cache object, so the later answers must come from the saved file
// and not from memory. The second name shows that entries work for files in subfolders too.
TEST_F(DigestCacheTest, AnUnchangedFileIsNotReadAgain) {
    m_folder.Write("a.dat", "installed bytes");
    m_folder.Write("sub/b.dat", "more bytes");
    {
        DigestCache cache(Folder());
        EXPECT_EQ(cache.DigestOf("a.dat", StatOf(Folder() + "a.dat")), DigestOf("installed bytes"));
        EXPECT_EQ(cache.DigestOf("sub/b.dat", StatOf(Folder() + "sub/b.dat")), DigestOf("more bytes"));
        cache.Save(true);
    }
    WrittenLater(Folder());
    EXPECT_EQ(FromCacheOnly(Folder(), "a.dat"), DigestOf("installed bytes"));
    EXPECT_EQ(FromCacheOnly(Folder(), "sub/b.dat"), DigestOf("more bytes"));
}

TEST_F(DigestCacheTest, AChangedFileWithTheSameSizeAndModificationTimeIsReadAgain) {
    m_folder.Write("a.dat", "installed bytes");
    {
        DigestCache cache(Folder());
        cache.DigestOf("a.dat", StatOf(Folder() + "a.dat"));
        cache.Save(true);
    }
    WrittenLater(Folder());
    const fs::FileStat before = StatOf(Folder() + "a.dat");
    // Both texts have 15 characters, so the size stays the same, and the next line puts the
    // modification time back. The change time cannot be set back that way. As the cache's time was
    // moved two seconds ahead, the time rule alone might not notice this change; the stored record
    // has to differ.
    m_folder.Write("a.dat", "tampered bytes!");
    stdfs::last_write_time(Folder() + "a.dat", FileTimeOfNs(before.modifiedNs));
    const fs::FileStat after = StatOf(Folder() + "a.dat");
    // If either value differed, the test would pass without proving that size and modification
    // time are not enough.
    ASSERT_EQ(after.size, before.size);
    ASSERT_EQ(after.modifiedNs, before.modifiedNs);

    EXPECT_EQ(FromCacheOnly(Folder(), "a.dat"), std::nullopt);
    DigestCache cache(Folder());
    EXPECT_EQ(cache.DigestOf("a.dat", after), DigestOf("tampered bytes!"));
}

struct TickCase {
    const char* name;
    // Negative when the cache was written first. The cases use one millisecond either way and
    // zero.
    std::int64_t cacheAfterChangeNs;  // the cache's writing time minus the file's change time
    bool trusted;
};

class DigestCacheTickTest : public DigestCacheTest, public ::testing::WithParamInterface<TickCase> {};

// Equal times do not count as later: a file could have changed again in the same tick after its
// digest was taken, and its record would look the same. Only the case with the cache one
// millisecond later may return the false digest.
TEST_P(DigestCacheTickTest, AnEntryIsTrustedOnlyWhenTheFileChangedBeforeTheCacheWasWritten) {
    m_folder.Write("a.dat", "installed bytes");
    RememberFake(Folder(), "a.dat");
    const std::int64_t changed = StatOf(Folder() + "a.dat").changedNs;
    // The cache file's time is set relative to the file's change time and not the other way round,
    // because a change time cannot be chosen through last_write_time.
    stdfs::last_write_time(Folder() + DigestCache::kFileName, FileTimeOfNs(changed + GetParam().cacheAfterChangeNs));

    EXPECT_EQ(FromCacheOnly(Folder(), "a.dat"), GetParam().trusted ? std::optional(kFake) : std::nullopt);
    // Without a writer in the way, a refused entry leads to a read, so the caller gets the true
    // digest and no error.
    DigestCache cache(Folder());
    EXPECT_EQ(cache.DigestOf("a.dat", StatOf(Folder() + "a.dat")),
              GetParam().trusted ? kFake : DigestOf("installed bytes"));
}

INSTANTIATE_TEST_SUITE_P(Ticks, DigestCacheTickTest,
                         ::testing::Values(TickCase{"CacheWrittenBefore", -1000000, false},
                                           TickCase{"SameTick", 0, false},
                                           TickCase{"CacheWrittenAfter", 1000000, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Damage {
    const char* name;
    // A plain function pointer, which lambdas without captures convert to. It receives the saved
    // cache text and returns what is to be written in its place.
    std::string (*apply)(std::string text);
};

class DigestCacheDamageTest : public DigestCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DigestCacheDamageTest, ADamagedCacheIsIgnoredAndRebuilt) {
    m_folder.Write("a.dat", "installed bytes");
    RememberFake(Folder(), "a.dat");
    // The cache holds the false digest before it is damaged. If any of it were still believed, the
    // next lookup would return that digest instead of the real one.
    m_folder.Write(DigestCache::kFileName, GetParam().apply(m_folder.Read(DigestCache::kFileName)));
    // Puts the damaged file later than a.dat's change, so that the refusal must come from the
    // damage and not from the time rule.
    WrittenLater(Folder());

    {
        DigestCache cache(Folder());
        EXPECT_EQ(cache.DigestOf("a.dat", StatOf(Folder() + "a.dat")), DigestOf("installed bytes"));
        // Saving after the lookup must replace the damaged file by one that works, which the probe
        // at the end confirms.
        cache.Save(true);
    }
    WrittenLater(Folder());
    EXPECT_EQ(FromCacheOnly(Folder(), "a.dat"), DigestOf("installed bytes"));
}

std::string FlipInMiddle(std::string text) {
    // A digit of the entry's numbers, not of its digest: the entry still reads as one.
    const std::size_t at = text.find(' ', text.find('\n') + 40) + 1;
    // The byte always changes and the result is still a digit: "1" becomes "2", anything else
    // becomes "1". The line keeps its shape, so checking the form of an entry cannot reveal this
    // damage.
    text[at] = text[at] == '1' ? '2' : '1';
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DigestCacheDamageTest,
    ::testing::Values(Damage{"Empty", [](std::string) { return std::string(); }},
                      Damage{"CutShort", [](std::string t) { return t.substr(0, t.size() - 12); }},
                      Damage{"HeaderOnly", [](std::string t) { return t.substr(0, t.find('\n') + 1); }},
                      Damage{"DigitChanged", FlipInMiddle},
                      Damage{"LineAppended", [](std::string t) { return t + t.substr(t.find('\n') + 1); }},
                      Damage{"OtherFormat",
                             [](std::string t) {
                                 // Changes the character after the first space of the header and
                                 // leaves the entries alone, so the header by itself must be
                                 // enough to reject the file.
                                 t[t.find(' ') + 1] = '9';
                                 return t;
                             }},
                      Damage{"NotText", [](std::string) { return std::string("\0\xff\x01garbage", 10); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The stored record is that of this folder's own a.dat, so record and time both fit. The folder
// the cache was made for is the only thing left that can rule it out.
TEST_F(DigestCacheTest, ACacheMadeForAnotherFolderIsIgnored) {
    ProgramFolder other;
    m_folder.Write("a.dat", "installed bytes");
    // Made in the other folder, with this folder's record of the file.
    {
        DigestCache cache(other.Path());
        cache.Remember("a.dat", StatOf(Folder() + "a.dat"), kFake);
        cache.Save(false);
    }
    stdfs::copy_file(other.Path() + DigestCache::kFileName, Folder() + DigestCache::kFileName);
    // Has to follow the copy, since it is the copied file whose time is compared.
    WrittenLater(Folder());
    EXPECT_EQ(FromCacheOnly(Folder(), "a.dat"), std::nullopt);

    // The same cache made here is trusted.
    RememberFake(Folder(), "a.dat");
    // The control half: with the same digest and record, a cache made here does answer. This ties
    // the earlier refusal to the folder.
    WrittenLater(Folder());
    EXPECT_EQ(FromCacheOnly(Folder(), "a.dat"), kFake);
}

// Lookups must not depend on the entries being asked for in their written order, though the new
// file then takes the order of the new requests. The name asked for twice keeps its first place
// and is written once.
TEST_F(DigestCacheTest, EntriesAreFoundInAnyOrderAndWrittenInTheOrderFirstAskedFor) {
    const std::vector<std::string> names = {"a.dat", "b.dat", "sub/c.dat", "d.dat", "e.dat"};
    for (const auto& name : names) m_folder.Write(name, "bytes of " + name);
    {
        DigestCache cache(Folder());
        for (const auto& name : names) cache.DigestOf(name, StatOf(Folder() + name));
        cache.Save(true);
    }
    WrittenLater(Folder());
    m_folder.Write("new.dat", "new bytes");
    // Out of the written order, a name asked for twice, and a file the cache does not know.
    const std::vector<std::string> asked = {"e.dat", "sub/c.dat", "sub/c.dat", "a.dat", "new.dat", "d.dat", "b.dat"};
    {
        DigestCache cache(Folder());
        for (const auto& name : asked) {
            // Trusted only looks up and never supplies a digest by reading, so an unknown file
            // gives nothing and its digest has to be handed over through Remember.
            const auto trusted = cache.Trusted(name, StatOf(Folder() + name));
            if (name == "new.dat") {
                EXPECT_FALSE(trusted.has_value());
                cache.Remember(name, StatOf(Folder() + name), DigestOf("new bytes"));
            } else {
                ASSERT_TRUE(trusted.has_value()) << name;
                EXPECT_EQ(std::string(*trusted), DigestOf("bytes of " + name));
            }
        }
        cache.Save(true);
    }
    const std::string text = m_folder.Read(DigestCache::kFileName);
    std::vector<std::size_t> positions;
    // The space before and the line end after a name make the search match whole names, so that
    // a.dat could not be found inside a longer one.
    for (const char* name : {"e.dat", "sub/c.dat", "a.dat", "new.dat", "d.dat", "b.dat"})
        positions.push_back(text.find(std::string(" ") + name + "\n"));
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end())) << text;
    // The sort check alone would miss a lost last entry, because npos is the largest value and
    // would still be in order.
    EXPECT_EQ(std::count(positions.begin(), positions.end(), std::string::npos), 0) << text;
    WrittenLater(Folder());
    EXPECT_EQ(FromCacheOnly(Folder(), "new.dat"), DigestOf("new bytes"));
}

// Save(true) writes only what was asked for since the cache was loaded, which keeps entries of
// items that left the manifest from gathering. gone.dat is still on disk unchanged, so the missing
// answer can only mean that its entry was dropped.
TEST_F(DigestCacheTest, EntriesNoCheckAskedForAreDroppedAtTheCheck) {
    m_folder.Write("kept.dat", "kept");
    m_folder.Write("gone.dat", "gone");
    {
        DigestCache cache(Folder());
        cache.DigestOf("kept.dat", StatOf(Folder() + "kept.dat"));
        cache.DigestOf("gone.dat", StatOf(Folder() + "gone.dat"));
        cache.Save(true);
    }
    WrittenLater(Folder());
    {
        DigestCache cache(Folder());
        cache.DigestOf("kept.dat", StatOf(Folder() + "kept.dat"));
        cache.Save(true);
    }
    WrittenLater(Folder());
    EXPECT_EQ(FromCacheOnly(Folder(), "kept.dat"), DigestOf("kept"));
    EXPECT_EQ(FromCacheOnly(Folder(), "gone.dat"), std::nullopt);
}

// The check itself: a fresh run per check, as each program run has.
class DigestCacheCheckTest : public ::testing::Test {
protected:
    int Check(const std::string& items) {
        m_site.Serve("/update.xml", "<manifest><velmora>" + items + "</velmora></manifest>", "text/xml");
        // A new fixture for each call, so nothing but the cache file in m_folder carries over from
        // one check to the next. The context is set before the run is first used.
        testsupport::RunFixture run;
        run.m_context = m_folder.Context();
        const int result = run.TheRun().Check(m_site.BaseUrl() + "update.xml");
        m_queued.clear();
        // The queue ends with the local fixture, so its items are copied out as text such as
        // "0:a.dat:" followed by the key.
        for (const UpdateItem* item : run.m_queue.Items())
            m_queued.push_back(std::to_string(item->nIndex) + ":" + item->szName + ":" + item->strKey);
        return result;
    }
    // Size and key describe the body the manifest asks for, which need not be the one on disk.
    // Passing a different body is how a test marks a file as out of date.
    static std::string Item(const std::string& name, const std::string& body) {
        return "<item name=\"" + name + "\" size=\"" + std::to_string(body.size()) + "\" key=\"" + DigestOf(body) +
               "\"/>";
    }

    void CheckManyFilesTwice(int count);

    ProgramFolder m_folder;
    testsupport::TestSite m_site;
    std::vector<std::string> m_queued;  // index, name and key of each item the last check queued
};

// count files in four folders, some missing, some changed; checked without a cache, then with
// the files held by writers (every one of 120; for more, as many as a process may surely hold,
// spread over all of them), so a check that read one of those would fail.
void DigestCacheCheckTest::CheckManyFilesTwice(int count) {
    std::string items;
    std::vector<std::string> stale;
    std::vector<std::unique_ptr<fs::File>> writers;
    for (int i = 0; i < count; ++i) {
        const std::string name = text::Format("d%d/f%d.dat", i % 4, i);
        // Sizes run from 0 to 119 * 37 = 4403 bytes, so empty files are included whenever i is a
        // multiple of 120.
        const std::string body(std::size_t(i % 120) * 37, char('a' + i % 26));
        // A file may be both, as i = 31 is (31 % 7 = 3, 31 % 5 = 1); it is still expected only
        // once.
        const bool missing = i % 7 == 3, changed = i % 5 == 1;
        if (!missing) m_folder.Write(name, body);
        items += Item(name, changed ? body + "new" : body);
        if (missing || changed)
            stale.push_back(std::to_string(stale.size()) + ":" + name + ":" + DigestOf(changed ? body + "new" : body));
    }

    ASSERT_EQ(Check(items), int(stale.size()));  // no cache: every file read
    EXPECT_EQ(m_queued, stale);

    // Only now does the cache exist, written by the first check.
    WrittenLater(m_folder.Path());
    // For 120 files the step is 1, so every file present is held. For 1500 it is 4, which gives
    // 322 open writers once the missing files are left out.
    const int stride = count / 400 + 1;
    for (int i = 0; i < count; i += stride)
        if (i % 7 != 3)
            writers.push_back(std::make_unique<fs::File>(
                m_folder.Path() + "d" + std::to_string(i % 4) + "/f" + std::to_string(i) + ".dat",
                fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::shareDenyNone));
    ASSERT_EQ(Check(items), int(stale.size()));
    // The changed files must be queued again with the same keys: the cache gives the digest of
    // what is on disk, and comparing it with the manifest is still done at each check.
    EXPECT_EQ(m_queued, stale);
}

TEST_F(DigestCacheCheckTest, ManyFilesGetTheSameAnswersWhetherReadOrTakenFromTheCache) { CheckManyFilesTwice(120); }

// Enough files that their records are taken on two threads.
TEST_F(DigestCacheCheckTest, ThousandsOfFilesGetTheSameAnswersWhetherReadOrTakenFromTheCache) {
    CheckManyFilesTwice(1500);
}

TEST_F(DigestCacheCheckTest, TheCheckStillFindsAFileChangedBehindTheCacheWithItsSizeAndTimeKept) {
    m_folder.Write("a.dat", "installed bytes");
    m_folder.Write("b.dat", "other bytes");
    const std::string items = Item("a.dat", "installed bytes") + Item("b.dat", "other bytes");
    ASSERT_EQ(Check(items), 0);
    // Lets the next check take both files from the cache. That one must agree first, so that the 1
    // further down can only come from the changed file.
    WrittenLater(m_folder.Path());
    ASSERT_EQ(Check(items), 0);

    const fs::FileStat before = StatOf(m_folder.Path() + "a.dat");
    m_folder.Write("a.dat", "tampered bytes!");
    // Size and modification time are now as before, as in the cache's own test, but here the whole
    // check must notice.
    stdfs::last_write_time(m_folder.Path() + "a.dat", FileTimeOfNs(before.modifiedNs));
    EXPECT_EQ(Check(items), 1);
    EXPECT_EQ(Check(items), 1) << "the changed file's new digest is remembered, and it is still out of date";
}

// The counterpart to the checks with many held files: there the cache answers for them, here no
// cache exists yet, so the read is needed and its failure gives -1.
TEST_F(DigestCacheCheckTest, AFileThatCannotBeReadStillFailsTheCheckWhenTheCacheDoesNotVouchForIt) {
    m_folder.Write("a.dat", "installed bytes");
    fs::File writer(m_folder.Path() + "a.dat",
                    fs::File::modeWrite | fs::File::modeNoTruncate | fs::File::shareDenyNone);
    EXPECT_EQ(Check(Item("a.dat", "installed bytes")), -1);
}

// After a run, the check at the next start does not read what the run installed.
class DigestCacheRunTest : public testsupport::UpdateRunTest {};

// The run has to store the digests of what it downloaded. Had it left that to the next check, the
// held files could not be read and both probes would give nothing.
TEST_F(DigestCacheRunTest, TheFirstCheckAfterAnInstallTakesTheDownloadsDigests) {
    StartLobby();
    WriteSettings();
    const std::string first(5000, 'f'), second(70000, 's');
    Publish({{"first.dat", first}, {"sub/second.dat", second}});
    RunUpdater();
    // Makes sure that the install really took place before the cache is judged.
    ASSERT_EQ(m_folder.Read("sub/second.dat"), second);

    WrittenLater(m_folder.Path());
    EXPECT_EQ(FromCacheOnly(m_folder.Path(), "first.dat"), DigestOf(first));
    EXPECT_EQ(FromCacheOnly(m_folder.Path(), "sub/second.dat"), DigestOf(second));
}

}  // namespace
