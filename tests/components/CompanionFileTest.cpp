// Companion.DAT through the real library: the exact bytes Save writes, the headers Load
// accepts or refuses, other record sizes, repeated ids and hostile files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "CompanionFixture.h"
#include "RecordingSink.h"
#include "platform/fs/File.h"

namespace component_test {
namespace {

// Builds the eight-byte file header: two format bytes, the record size and the total length, both
// with the low byte first. The length includes the header itself, so Header(0, 1, 172, 8) gives 00
// 01 AC 00 08 00 00 00 and describes a file with no records. The values are not checked, which
// lets tests build contradictory headers.
std::string Header(uint8_t format0, uint8_t format1, uint16_t recordSize, uint32_t totalLength) {
    std::string bytes{static_cast<char>(format0), static_cast<char>(format1)};
    bytes += static_cast<char>(recordSize & 0xFF);
    bytes += static_cast<char>(recordSize >> 8);
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>((totalLength >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A file of records of recordSize bytes each; byte i of record r is (r * 31 + i) % 251 + 1,
// so every byte position is recognisable and none is zero.
std::string PatternFile(uint16_t recordSize, int count) {
    std::string bytes = Header(0, 1, recordSize, 8 + recordSize * count);
    for (int r = 0; r < count; ++r) {
        for (int i = 0; i < recordSize; ++i) {
            bytes += static_cast<char>((r * 31 + i) % 251 + 1);
        }
    }
    return bytes;
}

// What a record read from file bytes must hold: the bytes, zero-padded to 172, with the
// two text terminators forced.
std::string ExpectedRecord(const std::string& file, size_t offset, size_t length) {
    // Bytes beyond 172 in a larger record are ignored; the resize below pads a smaller one.
    std::string record = file.substr(offset, std::min<size_t>(length, sizeof(CompanionRecord)));
    record.resize(sizeof(CompanionRecord), '\0');
    // Offsets 139 and 171 are the last bytes of the two texts. In the pattern files with records
    // of 172 or 200 bytes they hold non-zero values, so the comparison fails if loading leaves
    // them as read.
    record[139] = '\0';
    record[171] = '\0';
    return record;
}

// Builds the expected file without calling Save, so it can check what Save writes and also serve
// as input for Load.
std::string SavedFile(const std::vector<CompanionRecord>& records) {
    std::string bytes = Header(0, 1, 172, static_cast<uint32_t>(8 + 172 * records.size()));
    for (const CompanionRecord& record : records) {
        bytes += RecordBytes(record);
    }
    return bytes;
}

class CompanionFileTest : public CompanionFixture {
protected:
    // Takes the record by value so that a temporary can be passed; the pointer returned is the one
    // GetAt gives for the live record, not the address of this copy.
    CompanionRecord* Add(CompanionRecord record) { return m_manager->AddOrUpdate(&record); }
    // Copies the bytes in list order, so two managers can be compared by content although their
    // records have different addresses.
    std::vector<std::string> LiveRecords(ICompanionManager& manager) const {
        std::vector<std::string> records;
        for (int32_t i = 0; i < manager.GetCount(); ++i) {
            records.push_back(RecordBytes(*manager.GetAt(static_cast<uint16_t>(i))));
        }
        return records;
    }
};

// Load returns true here without having read anything, so its result alone does not tell that the
// list came from disk.
TEST_F(CompanionFileTest, MissingFileLoadsAsSuccessAndKeepsTheList) {
    Add(MakeRecord(1, "one"));
    EXPECT_TRUE(m_manager->Load());
    EXPECT_EQ(m_manager->GetCount(), 1);
    EXPECT_FALSE(DataFileExists());
    EXPECT_TRUE(SaveWrites()) << "the unsaved change is still unsaved";
}

TEST_F(CompanionFileTest, SaveWithoutChangesWritesNothing) {
    EXPECT_TRUE(m_manager->Save());
    EXPECT_FALSE(DataFileExists()) << "not even created";

    WriteDataFile(SavedFile({MakeRecord(1, "one")}));
    ASSERT_TRUE(m_manager->Load());
    // These bytes are not a valid data file; they serve as a marker that any write by Save would
    // replace.
    WriteDataFile("left alone");
    EXPECT_TRUE(m_manager->Save());
    EXPECT_EQ(DataFileBytes(), "left alone");
}

TEST_F(CompanionFileTest, SaveWritesHeaderAndRecordsInLiveOrder) {
    // The ids 30, 10, 20 are out of order on purpose: a Save that sorted by id would fail the
    // comparison.
    const std::vector<CompanionRecord> records{MakeRecord(30, "c", "3", 3), MakeRecord(10, "a", "1", 1),
                                               MakeRecord(20, "b", "2", 2)};
    for (const CompanionRecord& record : records) {
        Add(record);
    }
    ASSERT_TRUE(m_manager->Save());
    EXPECT_EQ(DataFileBytes(), SavedFile(records));
    EXPECT_EQ(DataFileBytes().size(), 8u + 3 * 172);
}

TEST_F(CompanionFileTest, EmptyListSavesTheEightByteFile) {
    Add(MakeRecord(1));
    ASSERT_TRUE(m_manager->Remove(1));
    WriteDataFile(std::string(1000, 'x'));  // a longer old file is cut
    ASSERT_TRUE(m_manager->Save());
    // The explicit length 8 is needed because the text starts with a zero byte. AC 00 is the
    // record size 172, which is written even when there are no records.
    EXPECT_EQ(DataFileBytes(), std::string("\x00\x01\xAC\x00\x08\x00\x00\x00", 8));

    auto other = NewManager();
    // This record is an unsaved change, so the manager is dirty before Load. After loading the
    // empty list, Save must not bring the removed file back.
    CompanionRecord record = MakeRecord(9);
    other->AddOrUpdate(&record);
    ASSERT_TRUE(other->Load());
    EXPECT_EQ(other->GetCount(), 0);
    std::filesystem::remove(kDataFile);
    EXPECT_TRUE(other->Save());
    EXPECT_FALSE(DataFileExists()) << "a completed load clears the dirty flag";
}

TEST_F(CompanionFileTest, RoundTripIntoAFreshObject) {
    for (uint32_t id : {5u, 3u, 8u, 1u}) {
        Add(MakeRecord(id, "long " + std::to_string(id), "short", static_cast<uint16_t>(id * 100)));
    }
    ASSERT_TRUE(m_manager->Save());

    auto fresh = NewManager();
    ASSERT_TRUE(fresh->Load());
    // Compares order as well as content, since the ids 5, 3, 8, 1 were added unsorted.
    EXPECT_EQ(LiveRecords(*fresh), LiveRecords(*m_manager));
    std::filesystem::remove(kDataFile);
    EXPECT_TRUE(fresh->Save());
    EXPECT_FALSE(DataFileExists());
}

TEST_F(CompanionFileTest, LoadReplacesTheListAndZeroesOldRecordsSilently) {
    RecordingSink sink(m_manager.get());
    ASSERT_TRUE(m_manager->SetSink(&sink));
    CompanionRecord* old = Add(MakeRecord(77, "old"));
    // Forgets whatever the addition reported, so that the check below sees notices from Load
    // alone.
    sink.notices.clear();
    WriteDataFile(SavedFile({MakeRecord(1, "one"), MakeRecord(2, "two")}));

    ASSERT_TRUE(m_manager->Load());

    EXPECT_EQ(m_manager->GetCount(), 2);
    EXPECT_EQ(m_manager->Find(77), nullptr);
    // The old pointer can still be read after Load because its record goes to the pool and is
    // zeroed there, not freed.
    EXPECT_EQ(RecordBytes(*old), std::string(172, '\0'));
    EXPECT_TRUE(sink.notices.empty());
    EXPECT_FALSE(SaveWrites());
    // Load takes fresh records; the old one waits in the pool for the next addition.
    EXPECT_EQ(Add(MakeRecord(3)), old);
}

// The label becomes part of the test name, where googletest accepts letters, digits and
// underscores only.
struct RecordSizeCase {
    const char* label;
    uint16_t recordSize;
    int count;
};

std::ostream& operator<<(std::ostream& out, const RecordSizeCase& c) { return out << c.label; }

class RecordSizeTest : public CompanionFileTest, public testing::WithParamInterface<RecordSizeCase> {};

TEST_P(RecordSizeTest, RecordsOfOtherSizesAreReadFromTheirOffsets) {
    const RecordSizeCase& c = GetParam();
    const std::string file = PatternFile(c.recordSize, c.count);
    WriteDataFile(file);

    ASSERT_TRUE(m_manager->Load());

    ASSERT_EQ(m_manager->GetCount(), c.count);
    for (int r = 0; r < c.count; ++r) {
        // Records follow each other at the size given in the file, not at 172: with size 200,
        // record 1 starts at 8 + 200 = 208.
        const size_t offset = 8 + static_cast<size_t>(r) * c.recordSize;
        EXPECT_EQ(RecordBytes(*m_manager->GetAt(static_cast<uint16_t>(r))), ExpectedRecord(file, offset, c.recordSize))
            << "record " << r;
    }
}

// The counts hold only if no two records share an id, as a repeated id is dropped. With one-byte
// records the id is r * 31 % 251 + 1; 251 is prime, so the 200 values differ. Keep the count below
// 252 for that size.
INSTANTIATE_TEST_SUITE_P(Sizes, RecordSizeTest,
                         testing::Values(RecordSizeCase{"smaller_100", 100, 3}, RecordSizeCase{"larger_200", 200, 2},
                                         RecordSizeCase{"exact_172", 172, 2}, RecordSizeCase{"id_only_4", 4, 5},
                                         RecordSizeCase{"one_byte_small_list", 1, 200}),
                         [](const auto& info) { return info.param.label; });

TEST_F(CompanionFileTest, FirstRecordOfAnIdWins) {
    const CompanionRecord first = MakeRecord(5, "first");
    WriteDataFile(SavedFile({first, MakeRecord(6, "other"), MakeRecord(5, "second")}));
    ASSERT_TRUE(m_manager->Load());
    EXPECT_EQ(m_manager->GetCount(), 2);
    EXPECT_EQ(RecordBytes(*m_manager->Find(5)), RecordBytes(first));
    // The second record with id 5 takes no place in the list, so id 6 stays at index 1.
    EXPECT_EQ(m_manager->GetAt(1)->UserId, 6u);
}

TEST_F(CompanionFileTest, UnterminatedTextsAreTerminatedOnLoading) {
    CompanionRecord record = MakeRecord(5);
    // Fills the whole field and leaves no terminator. Loading gives up the last byte for it, hence
    // 127 and 31 characters below.
    std::memset(record.LongText, 'L', sizeof(record.LongText));
    std::memset(record.ShortText, 'S', sizeof(record.ShortText));
    WriteDataFile(SavedFile({record}));
    ASSERT_TRUE(m_manager->Load());
    const CompanionRecord* loaded = m_manager->Find(5);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::string(loaded->LongText), std::string(127, 'L'));
    EXPECT_EQ(std::string(loaded->ShortText), std::string(31, 'S'));
}

TEST_F(CompanionFileTest, FormatByteZeroIsNotExamined) {
    std::string file = SavedFile({MakeRecord(5)});
    // Only the first format byte is free; the same kind of change to the second one is refused in
    // kHostileFiles.
    file[0] = 0x07;
    WriteDataFile(file);
    ASSERT_TRUE(m_manager->Load());
    EXPECT_EQ(m_manager->GetCount(), 1);
}

// loadResult tells a refused file (false) from one too short to hold a header, which counts as no
// file (true). The list must stay as it was in both cases.
struct HostileFile {
    const char* label;
    std::string bytes;
    bool loadResult;
};

std::ostream& operator<<(std::ostream& out, const HostileFile& c) { return out << c.label; }

std::string WithByte(std::string bytes, size_t offset, char value) {
    bytes[offset] = value;
    return bytes;
}

// Its size is 8 + 2 * 172 = 352, or 0x160. One less is 0x15F and one more 0x161, so the length
// cases below need to change just the low byte at offset 4. It must stay defined before
// kHostileFiles, which is initialised from it.
const std::string kTwoRecords = SavedFile({MakeRecord(1), MakeRecord(2)});

// Each entry breaks one rule of the header. The length must match the real file size, cover at
// least the header and leave a whole number of records after it, and the record size must not be
// zero even when there are no records. With one-byte records, 1 MiB of file would need 172 bytes
// for each byte read, about 180 MB.
const HostileFile kHostileFiles[] = {
    {"format_byte_one_is_2", WithByte(kTwoRecords, 1, 2), false},
    {"format_byte_one_is_0", WithByte(kTwoRecords, 1, 0), false},
    {"length_field_one_short", WithByte(kTwoRecords, 4, static_cast<char>(kTwoRecords.size() - 1)), false},
    {"length_field_one_long", WithByte(kTwoRecords, 4, static_cast<char>(kTwoRecords.size() + 1)), false},
    {"truncated_record", kTwoRecords.substr(0, kTwoRecords.size() - 10), false},
    {"truncated_to_header", kTwoRecords.substr(0, 8), false},
    {"huge_claimed_length", Header(0, 1, 172, 0xFFFFFFFF) + std::string(172, 'x'), false},
    {"zero_record_size", Header(0, 1, 0, 8 + 172) + std::string(172, 'x'), false},
    {"zero_record_size_no_records", Header(0, 1, 0, 8), false},
    {"not_a_whole_multiple", Header(0, 1, 172, 8 + 100) + std::string(100, 'x'), false},
    {"length_below_header", Header(0, 1, 172, 4) + std::string(), false},
    // Tiny records that would make a list hundreds of times the file's size.
    {"one_byte_records_of_1MiB", Header(0, 1, 1, 8 + (1 << 20)) + std::string(1 << 20, 'x'), false},
    {"four_byte_records_of_2MiB", Header(0, 1, 4, 8 + (2 << 20)) + std::string(2 << 20, 'x'), false},
    {"shorter_than_header", std::string("\x00\x01\xAC", 3), true},
    {"empty_file", std::string(), true},
};

class HostileFileTest : public CompanionFileTest, public testing::WithParamInterface<HostileFile> {};

TEST_P(HostileFileTest, IsRefusedWithNothingChanged) {
    // An unsaved record is put in first, so that a Load which clears the list or the dirty flag
    // before checking the file is noticed.
    CompanionRecord* kept = Add(MakeRecord(99, "kept"));
    const std::string before = RecordBytes(*kept);
    WriteDataFile(GetParam().bytes);

    EXPECT_EQ(m_manager->Load(), GetParam().loadResult);

    ASSERT_EQ(m_manager->GetCount(), 1);
    // Compares the address too: a list emptied and rebuilt with equal content would not be enough.
    EXPECT_EQ(m_manager->GetAt(0), kept);
    EXPECT_EQ(RecordBytes(*kept), before);
    EXPECT_TRUE(SaveWrites()) << "the unsaved change is still unsaved";
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFileTest, testing::ValuesIn(kHostileFiles),
                         [](const auto& info) { return info.param.label; });

TEST_F(CompanionFileTest, FileHeldElsewhereIsLeftAlone) {
    WriteDataFile(SavedFile({MakeRecord(1, "on disk")}));
    Add(MakeRecord(2, "in memory"));
    {
        // The inner scope sets how long the file is held; holder must be gone before the Save that
        // is expected to succeed.
        fs::File holder;
        ASSERT_TRUE(holder.Open(kDataFile, fs::File::modeReadWrite | fs::File::shareExclusive));
        EXPECT_TRUE(m_manager->Load()) << "a file that cannot be opened counts as no file";
        EXPECT_EQ(m_manager->Find(1), nullptr);
        EXPECT_FALSE(m_manager->Save());
    }
    EXPECT_EQ(m_manager->GetCount(), 1);
    ASSERT_TRUE(m_manager->Save()) << "the dirty flag survived the failed save";
    // The file on disk held record 1, which was not loaded. Save replaces the whole file with the
    // list in memory and merges nothing.
    EXPECT_EQ(DataFileBytes(), SavedFile({*m_manager->Find(2)}));
}

TEST_F(CompanionFileTest, SaveThatCannotOpenKeepsTheChangesUnsaved) {
    Add(MakeRecord(2));
    // A folder with the name of the data file makes opening it fail. It has to be removed again
    // before SaveWrites can create the file.
    std::filesystem::create_directory(kDataFile);
    EXPECT_FALSE(m_manager->Save());
    std::filesystem::remove(kDataFile);
    EXPECT_TRUE(SaveWrites());
}

}  // namespace
}  // namespace component_test
