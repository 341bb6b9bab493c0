// The companion list through the real library: storage, the free pool, text limits,
// positions and the notifications a host's sink receives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CompanionFixture.h"
#include "ComponentApi/InterfaceIds.h"
#include "RecordingSink.h"

namespace component_test {
namespace {

using Kind = RecordingSink::Kind;

// Gives every list test a sink that is already installed. m_sink is built before SetUp creates the
// manager, so it gets no manager to look into; tests that check the list from inside a
// notification install a local sink instead. As a derived member it is also destroyed before
// m_manager, which is why releasing a manager must not notify.
class CompanionListTest : public CompanionFixture {
protected:
    void SetUp() override {
        CompanionFixture::SetUp();
        ASSERT_TRUE(m_manager->SetSink(&m_sink));
    }

    // Returns the manager's own record, not the local one, so the pointer outlives this call. Code
    // stays 0.
    CompanionRecord* Add(uint32_t userId, std::string_view longText = "", std::string_view shortText = "") {
        CompanionRecord record = MakeRecord(userId, longText, shortText);
        return m_manager->AddOrUpdate(&record);
    }

    RecordingSink m_sink{nullptr};
};

// Compares the whole record, so a leftover in HostBytes or Code counts as much as one in the texts
// or the id.
bool AllZero(const CompanionRecord& record) {
    const CompanionRecord zero{};
    return std::memcmp(&record, &zero, sizeof(record)) == 0;
}

TEST_F(CompanionListTest, SinkIsAskedWithTheSinkIdAndVersion) {
    // The single query comes from the SetSink call in SetUp.
    ASSERT_EQ(m_sink.queriedVersions.size(), 1u);
    EXPECT_EQ(m_sink.queriedVersions[0], 0x01020100u);
}

TEST_F(CompanionListTest, AddingStoresACopyAndNotifiesOnce) {
    // This sink knows the manager, so it can record the count and look up the id while the
    // notification is still running.
    RecordingSink sink(m_manager.get());
    ASSERT_TRUE(m_manager->SetSink(&sink));
    CompanionRecord given = MakeRecord(42, "long", "short", 9);
    // Filling every byte overwrites the terminators MakeRecord left, so the manager has to put
    // them back itself.
    std::memset(given.LongText, 'L', sizeof(given.LongText));    // no terminator
    std::memset(given.ShortText, 'S', sizeof(given.ShortText));  // no terminator
    // A new manager has nothing to save, so the SaveWrites at the end can only be true because of
    // the add.
    ASSERT_FALSE(SaveWrites());

    CompanionRecord* stored = m_manager->AddOrUpdate(&given);

    ASSERT_NE(stored, nullptr);
    EXPECT_NE(stored, &given);
    EXPECT_EQ(m_manager->GetCount(), 1);
    EXPECT_EQ(given.LongText[127], '\0') << "the caller's record is terminated too";
    EXPECT_EQ(given.ShortText[31], '\0');
    // Termination happens in the caller's record as well, so the two stay equal byte for byte.
    EXPECT_EQ(RecordBytes(*stored), RecordBytes(given));
    // The last of the 128 bytes is given up for the terminator, which leaves 127 letters.
    EXPECT_EQ(std::string(stored->LongText), std::string(127, 'L'));
    ASSERT_EQ(sink.notices.size(), 1u);
    const auto& notice = sink.notices[0];
    EXPECT_EQ(notice.kind, Kind::added);
    EXPECT_EQ(notice.address, stored);
    EXPECT_EQ(RecordBytes(notice.contents), RecordBytes(given));
    EXPECT_EQ(notice.countInside, 1) << "the list is up to date before the sink hears of it";
    EXPECT_EQ(notice.foundInside, stored);
    EXPECT_TRUE(SaveWrites());
}

TEST_F(CompanionListTest, AddingAnExistingIdOverwritesQuietly) {
    CompanionRecord* first = Add(42, "first");
    // Saving here clears the unsaved state left by the first add; the final SaveWrites then speaks
    // for the second add alone.
    ASSERT_TRUE(SaveWrites());
    m_sink.notices.clear();

    CompanionRecord* second = Add(42, "second", "s");

    // The record is overwritten in place, so pointers a host already holds stay valid and show the
    // new text.
    EXPECT_EQ(second, first);
    EXPECT_STREQ(first->LongText, "second");
    EXPECT_STREQ(first->ShortText, "s");
    EXPECT_EQ(m_manager->GetCount(), 1);
    EXPECT_TRUE(m_sink.notices.empty());
    EXPECT_TRUE(SaveWrites());
}

// Source and destination are the same record here, so an implementation that cleared the target
// before copying would lose the text.
TEST_F(CompanionListTest, StoredRecordMayBeHandedBackToItself) {
    CompanionRecord* stored = Add(5, "text");
    EXPECT_EQ(m_manager->AddOrUpdate(stored), stored);
    EXPECT_EQ(m_manager->Update(stored), stored);
    EXPECT_STREQ(stored->LongText, "text");
}

TEST_F(CompanionListTest, NullRecordsAreRefused) {
    EXPECT_EQ(m_manager->AddOrUpdate(nullptr), nullptr);
    EXPECT_EQ(m_manager->Update(nullptr), nullptr);
    EXPECT_EQ(m_manager->GetCount(), 0);
    // A refused call must not mark the list as changed either.
    EXPECT_FALSE(SaveWrites());
}

TEST_F(CompanionListTest, RemovalClearsTheRecordBeforeTheSinkSeesIt) {
    RecordingSink sink(m_manager.get());
    ASSERT_TRUE(m_manager->SetSink(&sink));
    CompanionRecord* stored = Add(42, "bye", "b");
    Add(43);
    ASSERT_TRUE(SaveWrites());

    ASSERT_TRUE(m_manager->Remove(42));

    // Two notices for the adds and one for the removal.
    ASSERT_EQ(sink.notices.size(), 3u);
    const auto& notice = sink.notices.back();
    EXPECT_EQ(notice.kind, Kind::removed);
    EXPECT_EQ(notice.address, stored);
    EXPECT_TRUE(AllZero(notice.contents));
    // Only 43 is left when the sink hears of the removal, so the record leaves the list before the
    // notification goes out.
    EXPECT_EQ(notice.countInside, 1);
    EXPECT_EQ(m_manager->Find(42), nullptr);
    EXPECT_TRUE(AllZero(*stored)) << "a removed record stays readable, as zeros";
    EXPECT_TRUE(SaveWrites());
}

// Removing 1 and then 2 puts a in the pool first and b on top of it. The next add therefore takes
// b, the one after takes a, and the third finds the pool empty and gets a record at a new address.
TEST_F(CompanionListTest, FreedRecordsAreReusedLastInFirstOut) {
    CompanionRecord* a = Add(1);
    CompanionRecord* b = Add(2);
    ASSERT_TRUE(m_manager->Remove(1));
    ASSERT_TRUE(m_manager->Remove(2));

    EXPECT_EQ(Add(3), b);
    EXPECT_EQ(Add(4), a);
    CompanionRecord* fresh = Add(5);
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    // Reusing memory does not bring back an old position: new entries line up in the order they
    // were added.
    EXPECT_EQ(m_manager->GetAt(0)->UserId, 3u);
    EXPECT_EQ(m_manager->GetAt(1)->UserId, 4u);
}

TEST_F(CompanionListTest, UpdateOverwritesAndNotifies) {
    RecordingSink sink(m_manager.get());
    ASSERT_TRUE(m_manager->SetSink(&sink));
    CompanionRecord* stored = Add(7, "old");
    CompanionRecord given = MakeRecord(7, "new", "n", 3);
    // An unterminated text again, to show that Update terminates the caller's record just as
    // AddOrUpdate does.
    std::memset(given.ShortText, 'S', sizeof(given.ShortText));
    ASSERT_TRUE(SaveWrites());

    EXPECT_EQ(m_manager->Update(&given), stored);

    EXPECT_EQ(given.ShortText[31], '\0');
    EXPECT_EQ(RecordBytes(*stored), RecordBytes(given));
    // The first notice belongs to the add, the second to the update.
    ASSERT_EQ(sink.notices.size(), 2u);
    EXPECT_EQ(sink.notices[1].kind, Kind::changed);
    EXPECT_EQ(sink.notices[1].address, stored);
    EXPECT_STREQ(sink.notices[1].contents.LongText, "new") << "the sink sees the new contents";
    EXPECT_TRUE(SaveWrites());
}

TEST_F(CompanionListTest, UnknownIdsChangeNothing) {
    CompanionRecord* stored = Add(1, "keep");
    ASSERT_TRUE(SaveWrites());
    m_sink.notices.clear();
    CompanionRecord other = MakeRecord(2, "other");
    // A byte copy of the stored record, because stored points at live data and would follow any
    // unwanted change.
    const std::string before = RecordBytes(*stored);

    EXPECT_FALSE(m_manager->Remove(2));
    EXPECT_EQ(m_manager->Update(&other), nullptr);
    EXPECT_EQ(m_manager->SetShortText(2, "x", 1), nullptr);
    EXPECT_EQ(m_manager->SetLongText(2, "x"), nullptr);
    EXPECT_EQ(m_manager->Find(2), nullptr);

    EXPECT_EQ(m_manager->GetCount(), 1);
    EXPECT_EQ(RecordBytes(*stored), before);
    EXPECT_TRUE(m_sink.notices.empty());
    EXPECT_FALSE(SaveWrites()) << "nothing became dirty";
}

// One text length and how much of it survives. One byte of the array is reserved for the
// terminator, so kept is the smaller of length and 31 for the short text, or 127 for the long one.
struct TextCase {
    const char* label;
    size_t length;
    size_t kept;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.label; }

class ShortTextTest : public CompanionListTest, public testing::WithParamInterface<TextCase> {};
class LongTextTest : public CompanionListTest, public testing::WithParamInterface<TextCase> {};

TEST_P(ShortTextTest, KeepsAtMostThirtyOneBytesAndSetsTheCode) {
    // Starts from a non-empty text so that the empty case proves the old contents are replaced.
    CompanionRecord* stored = Add(8, "long", "previous short text");
    ASSERT_TRUE(SaveWrites());
    m_sink.notices.clear();
    const std::string text(GetParam().length, 'q');

    // Both bytes of 0xBEEF are non-zero and differ, so a code stored only in part would show.
    EXPECT_EQ(m_manager->SetShortText(8, text.c_str(), 0xBEEF), stored);

    EXPECT_EQ(std::string(stored->ShortText), text.substr(0, GetParam().kept));
    EXPECT_EQ(stored->Code, 0xBEEF);
    EXPECT_STREQ(stored->LongText, "long");
    // Unlike Update, setting a text does not notify the sink, yet it still counts as an unsaved
    // change.
    EXPECT_TRUE(m_sink.notices.empty());
    EXPECT_TRUE(SaveWrites());
}

TEST_P(LongTextTest, KeepsAtMostOneHundredTwentySevenBytes) {
    CompanionRecord* stored = Add(8, "previous long text", "short");
    ASSERT_TRUE(SaveWrites());
    m_sink.notices.clear();
    const std::string text(GetParam().length, 'w');

    // There is no code argument here; the short text must also come through untouched.
    EXPECT_EQ(m_manager->SetLongText(8, text.c_str()), stored);

    EXPECT_EQ(std::string(stored->LongText), text.substr(0, GetParam().kept));
    EXPECT_STREQ(stored->ShortText, "short");
    EXPECT_TRUE(m_sink.notices.empty());
    EXPECT_TRUE(SaveWrites());
}

// The cases sit on both sides of the limit: 31 bytes fit whole, 32 lose one.
INSTANTIATE_TEST_SUITE_P(Lengths, ShortTextTest,
                         testing::Values(TextCase{"empty", 0, 0}, TextCase{"fits", 31, 31},
                                         TextCase{"one_over", 32, 31}, TextCase{"forty", 40, 31}),
                         [](const auto& info) { return info.param.label; });
INSTANTIATE_TEST_SUITE_P(Lengths, LongTextTest,
                         testing::Values(TextCase{"empty", 0, 0}, TextCase{"fits", 127, 127},
                                         TextCase{"one_over", 128, 127}, TextCase{"two_hundred", 200, 127}),
                         [](const auto& info) { return info.param.label; });

TEST_F(CompanionListTest, NullTextsAreRefused) {
    CompanionRecord* stored = Add(8, "long", "short");
    ASSERT_TRUE(SaveWrites());
    EXPECT_EQ(m_manager->SetShortText(8, nullptr, 4), nullptr);
    EXPECT_EQ(m_manager->SetLongText(8, nullptr), nullptr);
    EXPECT_STREQ(stored->ShortText, "short");
    EXPECT_STREQ(stored->LongText, "long");
    // The refused call carried code 4, so a 0 here shows that nothing was stored before the null
    // check.
    EXPECT_EQ(stored->Code, 0);
    EXPECT_FALSE(SaveWrites());
}

TEST_F(CompanionListTest, GetAtFollowsTheLiveOrder) {
    EXPECT_EQ(m_manager->GetAt(0), nullptr);
    // With an empty list the count is 0, so this asks for the position just past the end.
    EXPECT_EQ(m_manager->GetAt(static_cast<uint16_t>(m_manager->GetCount())), nullptr);
    Add(10);
    CompanionRecord* second = Add(20);
    CompanionRecord* third = Add(30);
    EXPECT_EQ(m_manager->GetAt(3), nullptr);
    // The largest position a host can pass; read as a signed 16-bit number it would be -1.
    EXPECT_EQ(m_manager->GetAt(0xFFFF), nullptr);

    // Removing the first entry moves the others down: 20 goes from position 1 to 0, 30 from 2 to
    // 1, and position 2 becomes empty.
    ASSERT_TRUE(m_manager->Remove(10));

    EXPECT_EQ(m_manager->GetAt(0), second);
    EXPECT_EQ(m_manager->GetAt(1), third);
    EXPECT_EQ(m_manager->GetAt(2), nullptr);
    EXPECT_EQ(m_manager->Find(30), third);
}

// A null host is turned away before the installed sink is touched, so later adds still reach
// m_sink.
TEST_F(CompanionListTest, NullHostKeepsTheCurrentSink) {
    EXPECT_FALSE(m_manager->SetSink(nullptr));
    Add(1);
    ASSERT_EQ(m_sink.notices.size(), 1u);
    EXPECT_EQ(m_sink.notices[0].kind, Kind::added);
}

// Unlike a null host, one that refuses the sink query also costs the manager its previous sink.
// Add, update and remove must then all work with no sink at all.
TEST_F(CompanionListTest, RefusingHostClearsTheSink) {
    RecordingSink refusing(nullptr, false);
    EXPECT_FALSE(m_manager->SetSink(&refusing));
    CompanionRecord* stored = Add(1);
    ASSERT_TRUE(m_manager->Update(stored));
    ASSERT_TRUE(m_manager->Remove(1));
    EXPECT_TRUE(m_sink.notices.empty());
    EXPECT_TRUE(refusing.notices.empty());
}

TEST_F(CompanionListTest, ReleaseNeitherSavesNorNotifies) {
    Add(1);
    Add(2);
    m_manager->Remove(2);
    m_sink.notices.clear();
    // release() takes the pointer out of the ComponentPtr, so the object is ended once, here, and
    // the result of Release can be checked.
    EXPECT_TRUE(m_manager.release()->Release());
    EXPECT_TRUE(m_sink.notices.empty());
    // SaveWrites is not called in this test, so a file could only come from Release saving the
    // pending changes.
    EXPECT_FALSE(DataFileExists());
}

}  // namespace
}  // namespace component_test
