// The level table through the real library: theme files written by the tests, look-ups by
// score, and loads that fail part-way or not at all.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "ComponentApi/ITessamontManager.h"
#include "ComponentApi/InterfaceIds.h"
#include "ComponentLibrary.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestFiles.h"

namespace component_test {
namespace {

constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// Both numbers are kept as text so that a test can write values that are not numbers at all, such
// as "1e3" or a blank string.
struct Row {
    std::string score;
    std::string image;
    std::string text;
};

// Pastes the fields in without escaping. That lets a test send entities, CDATA or child elements
// through the text; a double quote in score or image would end the attribute early.
std::string RowXml(const Row& row) {
    return "<levelitem score=\"" + row.score + "\" image=\"" + row.image + "\">" + row.text + "</levelitem>";
}

// Rows keep the order of the vector, which matters because look-ups walk them in document order.
std::string ThemeXml(const std::vector<Row>& rows) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<theme><tessamont>";
    for (const Row& row : rows) {
        xml += RowXml(row);
    }
    return xml + "</tessamont></theme>\n";
}

// An answer of "" with image 0 stands for a score that no row covers. A row without text also has
// the name "", so the image tells the two apart.
struct Expect {
    int64_t score;
    const char* name;
    int32_t image;
};

class LevelTableTest : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests use m_manager without
    // checking it for null.
    void SetUp() override {
        ASSERT_TRUE(m_library.IsLoaded()) << m_library.Error();
        m_manager =
            Create<ITessamontManager>(m_library.Factory(kTessamontFactoryName), IID_ITessamontManager, 0x01010000);
        ASSERT_NE(m_manager, nullptr);
    }

    // Writes the text into the test's own folder and loads it from there. With the default name a
    // second call overwrites the first file. The temporary path string lives until the end of the
    // full expression, so the pointer stays valid during Load.
    bool LoadText(const std::string& xml, const std::string& name = "theme.xml") {
        return m_manager->Load(testsupport::WriteFile(m_folder / name, xml).string().c_str());
    }
    bool LoadRows(const std::vector<Row>& rows) { return LoadText(ThemeXml(rows)); }

    // Uses non-fatal checks, so one wrong answer does not hide the rest; the score in the message
    // tells which case failed.
    void ExpectLookups(const std::vector<Expect>& cases) {
        for (const Expect& c : cases) {
            EXPECT_STREQ(m_manager->GetLevelName(c.score, 0), c.name) << "score " << c.score;
            EXPECT_EQ(m_manager->GetLevelImage(c.score, 0), c.image) << "score " << c.score;
        }
    }

    // The scores are upper bounds: up to 100 gives N1, 101 to 500 gives N2, 501 to 900 gives N3,
    // and anything above has no row.
    const std::vector<Row> kExampleRows{{"100", "1", "N1"}, {"500", "2", "N2"}, {"900", "3", "N3"}};

    testsupport::TempFolder m_folder;
    // Declared before m_manager because members are destroyed in reverse order: the manager must
    // go while the library that holds its code is still there.
    ComponentLibrary m_library{kTessamontLibrary};
    ComponentPtr<ITessamontManager> m_manager;
};

// No Load has been made, so even the lowest possible score finds no row.
TEST_F(LevelTableTest, EmptyTableAnswersNothing) { ExpectLookups({{0, "", 0}, {kMin64, "", 0}, {kMax64, "", 0}}); }

// A look-up takes the first row whose bound is not below the score. 500 still gives N2, while 501
// is past that bound and gives N3. The first row has no lower limit, so negative scores land there
// too.
TEST_F(LevelTableTest, ExampleTableBoundsAreInclusive) {
    ASSERT_TRUE(LoadRows(kExampleRows));
    ExpectLookups({{50, "N1", 1},
                   {100, "N1", 1},
                   {101, "N2", 2},
                   {500, "N2", 2},
                   {501, "N3", 3},
                   {900, "N3", 3},
                   {901, "", 0},
                   {-5, "N1", 1},
                   {kMin64, "N1", 1},
                   {kMax64, "", 0}});
}

// The walk stops at the first bound that is high enough, so B can never be reached: 100 stops at
// A, and 101 passes both rows with bound 100 and gets C.
TEST_F(LevelTableTest, EqualBoundsAlwaysGiveTheEarlierRow) {
    ASSERT_TRUE(LoadRows({{"100", "1", "A"}, {"100", "2", "B"}, {"200", "3", "C"}}));
    ExpectLookups({{50, "A", 1}, {100, "A", 1}, {101, "C", 3}});
}

// The table is not sorted on loading. 50 is already covered by the 500 row, which comes first, so
// the 100 row is never the answer.
TEST_F(LevelTableTest, UnorderedRowsAreWalkedInDocumentOrder) {
    ASSERT_TRUE(LoadRows({{"500", "2", "N2"}, {"100", "1", "N1"}}));
    ExpectLookups({{50, "N2", 2}, {100, "N2", 2}, {500, "N2", 2}, {501, "", 0}});
}

// Cut to 32 bits, the lowest bound and the score 2^32 would both become 0, and that look-up would
// give Lowest instead of TwoPow33. The scores one past a bound check that neighbouring 64-bit
// values stay distinct.
TEST_F(LevelTableTest, BoundsAndScoresCompareInFull64Bits) {
    ASSERT_TRUE(LoadRows({{"-9223372036854775808", "7", "Lowest"},
                          {"8589934592", "8", "TwoPow33"},
                          {"9223372036854775807", "9", "Highest"}}));
    ExpectLookups({{kMin64, "Lowest", 7},
                   {kMin64 + 1, "TwoPow33", 8},
                   {int64_t{1} << 32, "TwoPow33", 8},
                   {(int64_t{1} << 33) + 1, "Highest", 9},
                   {kMax64, "Highest", 9}});
}

// If the row under "other" counted, its bound of 10 would catch score 5 before N1 does. Rows from
// both tessamont elements join one table in document order, and the extra attribute, the comment
// and the note element change nothing.
TEST_F(LevelTableTest, OnlyLevelItemsUnderThemeTessamontCount) {
    const std::string xml =
        "<theme><other><levelitem score=\"10\" image=\"5\">Elsewhere</levelitem></other>"
        "<tessamont><levelitem score=\"100\" image=\"1\" extra=\"x\">N1<!-- note --></levelitem><note/></tessamont>"
        "<tessamont><levelitem score=\"200\" image=\"2\">N2</levelitem></tessamont></theme>";
    ASSERT_TRUE(LoadText(xml));
    ExpectLookups({{5, "N1", 1}, {150, "N2", 2}, {201, "", 0}});
}

// A successful load replaces the table even when it brings no rows, so the example rows must be
// gone afterwards.
TEST_F(LevelTableTest, DocumentWithoutRowsLoadsAnEmptyTable) {
    ASSERT_TRUE(LoadRows(kExampleRows));
    ASSERT_TRUE(LoadText("<theme><tessamont/></theme>"));
    ExpectLookups({{50, "", 0}, {900, "", 0}});
}

// Each score equals the bound of its own row, so one table checks five texts: an empty one is
// allowed, outer white space is trimmed, entities and CDATA are resolved, and the text of child
// elements is joined in.
TEST_F(LevelTableTest, NamesFromElementText) {
    ASSERT_TRUE(LoadRows({{"1", "1", ""},
                          {"2", "2", "  Padded \n"},
                          {"3", "3", "A&amp;B"},
                          {"4", "4", "<![CDATA[<raw>]]>"},
                          {"5", "5", "Bold <b>inner</b> text"}}));
    ExpectLookups({{1, "", 1}, {2, "Padded", 2}, {3, "A&B", 3}, {4, "<raw>", 4}, {5, "Bold inner text", 5}});
}

// 新手 and 级 in code page 936: D0C2 CAD6 and BCB6.
TEST_F(LevelTableTest, ChineseNamesAreStoredAsGbk) {
    // Twenty of these characters take 40 bytes as GBK, two each, which is more than a name holds.
    std::string twentyLevels;
    for (int i = 0; i < 20; ++i) {
        twentyLevels += "级";
    }
    // The leading "a" in the third row shifts every double-byte character by one, so the cut is
    // tried at both alignments.
    ASSERT_TRUE(LoadRows({{"1", "1", "新手"}, {"2", "2", twentyLevels}, {"3", "3", "a" + twentyLevels}}));
    // Seventeen characters make 34 bytes and an eighteenth would need 36, so one byte of the 35
    // stays unused. After the "a" the same seventeen end at exactly 35.
    std::string seventeen;
    for (int i = 0; i < 17; ++i) {
        seventeen += "\xBC\xB6";
    }
    // 35 bytes fit; a cut that would split a double-byte character stops before it.
    ExpectLookups({{1, "\xD0\xC2\xCA\xD6", 1}, {2, seventeen.c_str(), 2}, {3, ("a" + seventeen).c_str(), 3}});
    EXPECT_EQ(std::string(m_manager->GetLevelName(2, 0)).size(), 34u);
    EXPECT_EQ(std::string(m_manager->GetLevelName(3, 0)).size(), 35u);
}

// With single-byte characters nothing can be split, so the limit is used in full: 40 bytes are cut
// to 35.
TEST_F(LevelTableTest, LongAsciiNameKeepsThirtyFiveBytes) {
    const std::string forty(40, 'x');
    ASSERT_TRUE(LoadRows({{"1", "1", forty}}));
    EXPECT_EQ(std::string(m_manager->GetLevelName(1, 0)), forty.substr(0, 35));
}

// score and image are the raw attribute texts. The two expected values are read only when loads is
// true, so the failing cases leave them at 0.
struct NumberCase {
    const char* label;
    const char* score;
    const char* image;
    bool loads;
    int64_t scoreValue;
    int32_t imageValue;
};

// GoogleTest prints a parameter through this operator when a case fails, and finds it because it
// is in the namespace of the type.
std::ostream& operator<<(std::ostream& out, const NumberCase& c) { return out << c.label; }

// The ends of both ranges must load and the next value outward must fail: 2147483647 is a valid
// image, 2147483648 is not. The lowest int32 is spelled -2147483647 - 1 because the literal
// 2147483648 does not fit a 32-bit int before the minus sign is applied.
const NumberCase kNumberCases[] = {
    {"plain", "42", "7", true, 42, 7},
    {"blanks_around", "  42\t", " 7 ", true, 42, 7},
    {"plus_sign", "+42", "+7", true, 42, 7},
    {"minus_sign", "-42", "-7", true, -42, -7},
    {"int64_extremes", "-9223372036854775808", "2147483647", true, kMin64, 2147483647},
    {"int32_lowest_image", "9223372036854775807", "-2147483648", true, kMax64, -2147483647 - 1},
    {"score_overflow", "9223372036854775808", "1", false, 0, 0},
    {"score_underflow", "-9223372036854775809", "1", false, 0, 0},
    {"image_overflow", "1", "2147483648", false, 0, 0},
    {"image_underflow", "1", "-2147483649", false, 0, 0},
    {"score_empty", "", "1", false, 0, 0},
    {"score_blank", "   ", "1", false, 0, 0},
    {"score_inner_blank", "4 2", "1", false, 0, 0},
    {"score_trailing_letters", "42abc", "1", false, 0, 0},
    {"score_hex", "0x10", "1", false, 0, 0},
    {"score_exponent", "1e3", "1", false, 0, 0},
    {"score_fraction", "1.5", "1", false, 0, 0},
    {"score_sign_only", "+", "1", false, 0, 0},
    {"score_double_sign", "+-1", "1", false, 0, 0},
    {"image_not_a_number", "1", "seven", false, 0, 0},
};

// Reuses the fixture, so each case gets its own library object, manager and folder, and no table
// carries over between cases.
class LevelNumberTest : public LevelTableTest, public testing::WithParamInterface<NumberCase> {};

TEST_P(LevelNumberTest, ValuesAreDecimalIntegersInRange) {
    const NumberCase& c = GetParam();
    const bool loaded = LoadRows({{c.score, c.image, "Row"}});
    ASSERT_EQ(loaded, c.loads);
    if (c.loads) {
        EXPECT_STREQ(m_manager->GetLevelName(c.scoreValue, 0), "Row");
        EXPECT_EQ(m_manager->GetLevelImage(c.scoreValue, 0), c.imageValue);
        // Adding 1 to the largest int64_t would be signed overflow, and no score above it exists
        // to ask for.
        if (c.scoreValue != kMax64) {
            // The look-up at the value itself shows that the bound is not lower than expected;
            // this one shows that it is not higher.
            EXPECT_STREQ(m_manager->GetLevelName(c.scoreValue + 1, 0), "");
        }
    }
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Values, LevelNumberTest, testing::ValuesIn(kNumberCases),
                         [](const testing::TestParamInfo<NumberCase>& info) { return info.param.label; });

// Either attribute alone is not enough; no default is put in for the other.
TEST_F(LevelTableTest, MissingAttributeFailsTheLoad) {
    ASSERT_FALSE(LoadText("<theme><tessamont><levelitem score=\"5\">NoImage</levelitem></tessamont></theme>"));
    ASSERT_FALSE(LoadText("<theme><tessamont><levelitem image=\"5\">NoScore</levelitem></tessamont></theme>"));
}

// The table is rebuilt once the document is in hand: rows read before the bad one stay,
// the bad row keeps its bound with image 0 and no name, and nothing after it is read.
TEST_F(LevelTableTest, BadImageKeepsTheRowsReadSoFar) {
    // If this row survived the failed load, its bound of 1000 would answer the later look-ups with
    // Old.
    ASSERT_TRUE(LoadRows({{"1000", "9", "Old"}}));
    ASSERT_FALSE(LoadRows({{"100", "1", "N1"}, {"200", "x", "Bad"}, {"300", "3", "N3"}}));
    // 150 and 200 stop at the bad row and get its empty answer. 250 is past it and finds nothing
    // because the 300 row was not read, and 1000 shows that the old table is gone.
    ExpectLookups({{50, "N1", 1}, {100, "N1", 1}, {150, "", 0}, {200, "", 0}, {250, "", 0}, {1000, "", 0}});
}

// A null path is refused before the table is touched, so the first and the last row still answer.
TEST_F(LevelTableTest, NullPathFailsAndKeepsTheTable) {
    ASSERT_TRUE(LoadRows(kExampleRows));
    EXPECT_FALSE(m_manager->Load(nullptr));
    ExpectLookups({{50, "N1", 1}, {900, "N3", 3}});
}

// The text is a std::string because some of the documents are built by functions.
struct RefusedDocument {
    const char* label;
    std::string xml;
};

std::ostream& operator<<(std::ostream& out, const RefusedDocument& c) { return out << c.label; }

// Opens and closes the same number of elements, so the document is well formed and its row is
// valid; depth is all that sets it apart.
std::string DeeplyNested(int depth) {
    std::string xml = "<theme><tessamont><levelitem score=\"1\" image=\"1\">";
    for (int i = 0; i < depth; ++i) {
        xml += "<d>";
    }
    for (int i = 0; i < depth; ++i) {
        xml += "</d>";
    }
    return xml + "</levelitem></tessamont></theme>";
}

// Each entity refers ten times to the one before, so e12 stands for 10^12 copies of e0, while the
// document itself stays small.
std::string EntityBomb() {
    std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE theme [\n<!ENTITY e0 \"laugh laugh laugh laugh\">\n";
    for (int i = 1; i <= 12; ++i) {
        std::string refs;
        for (int j = 0; j < 10; ++j) {
            refs += "&e" + std::to_string(i - 1) + ";";
        }
        xml += "<!ENTITY e" + std::to_string(i) + " \"" + refs + "\">\n";
    }
    return xml + "]>\n<theme><tessamont><levelitem score=\"1\" image=\"1\">&e12;</levelitem></tessamont></theme>";
}

// Each document contains a row that would be acceptable by itself, apart from the empty file. The
// last one is well formed and fails only because its own DTD allows no stray element inside
// tessamont.
const RefusedDocument kRefusedDocuments[] = {
    {"not_well_formed", "<theme><tessamont><levelitem score=\"1\" image=\"1\">x</tessamont></theme>"},
    {"empty_file", ""},
    {"deep_nesting", DeeplyNested(100000)},
    {"entity_loop",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE theme [\n<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n]>\n"
     "<theme><tessamont><levelitem score=\"1\" image=\"1\">&a;</levelitem></tessamont></theme>"},
    {"entity_bomb", EntityBomb()},
    {"breaks_its_dtd",
     "<?xml version=\"1.0\"?>\n<!DOCTYPE theme [\n<!ELEMENT theme (tessamont)>\n<!ELEMENT tessamont (levelitem*)>\n"
     "<!ELEMENT levelitem (#PCDATA)>\n<!ATTLIST levelitem score CDATA #REQUIRED image CDATA #REQUIRED>\n]>\n"
     "<theme><tessamont><levelitem score=\"1\" image=\"1\">x</levelitem><stray/></tessamont></theme>"},
};

class RefusedDocumentTest : public LevelTableTest, public testing::WithParamInterface<RefusedDocument> {};

// These documents fail before the rebuild begins, so the whole earlier table stays, unlike a load
// that stops at a bad row.
TEST_P(RefusedDocumentTest, FailsAndKeepsThePreviousTable) {
    ASSERT_TRUE(LoadRows(kExampleRows));
    EXPECT_FALSE(LoadText(GetParam().xml, "hostile.xml"));
    ExpectLookups({{50, "N1", 1}, {500, "N2", 2}, {900, "N3", 3}, {901, "", 0}});
}

INSTANTIATE_TEST_SUITE_P(Documents, RefusedDocumentTest, testing::ValuesIn(kRefusedDocuments),
                         [](const testing::TestParamInfo<RefusedDocument>& info) { return info.param.label; });

TEST_F(LevelTableTest, MissingFileFailsAndKeepsThePreviousTable) {
    ASSERT_TRUE(LoadRows(kExampleRows));
    EXPECT_FALSE(m_manager->Load((m_folder / "absent.xml").string().c_str()));
    ExpectLookups({{50, "N1", 1}, {901, "", 0}});
}

// The counterpart of breaks_its_dtd: the same declarations without the stray element must load, so
// having a DTD is no reason for refusal.
TEST_F(LevelTableTest, DocumentThatKeepsItsDtdLoads) {
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE theme [\n<!ELEMENT theme (tessamont)>\n"
        "<!ELEMENT tessamont (levelitem*)>\n<!ELEMENT levelitem (#PCDATA)>\n"
        "<!ATTLIST levelitem score CDATA #REQUIRED image CDATA #REQUIRED>\n]>\n"
        "<theme><tessamont><levelitem score=\"10\" image=\"4\">Valid</levelitem></tessamont></theme>";
    ASSERT_TRUE(LoadText(xml));
    ExpectLookups({{10, "Valid", 4}, {11, "", 0}});
}

// A theme file must not be able to pull another local file's contents into a level name.
TEST_F(LevelTableTest, ExternalEntityNeverReadsLocalFiles) {
    testsupport::WriteFile(m_folder / "secret.txt", "TOPSECRET");
    const std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE theme [\n<!ENTITY leak SYSTEM \"" +
                            (m_folder / "secret.txt").string() +
                            "\">\n]>\n<theme><tessamont><levelitem score=\"1\" image=\"1\">&leak;</levelitem>"
                            "</tessamont></theme>";
    // The result is ignored because both outcomes are acceptable: a refused document leaves the
    // table empty, and a loaded one must not carry the file's text.
    LoadText(xml);
    EXPECT_EQ(std::string(m_manager->GetLevelName(1, 0)).find("TOPSECRET"), std::string::npos);
}

TEST_F(LevelTableTest, ReleaseFreesALoadedTable) {
    ASSERT_TRUE(LoadRows(kExampleRows));
    // release() takes the pointer out of the owner first, so the object is not released a second
    // time when the fixture is destroyed.
    EXPECT_TRUE(m_manager.release()->Release());
}

}  // namespace
}  // namespace component_test
