// Entry names beyond ASCII: UTF-8 when the archive says so (general purpose bit 11, or Info-ZIP's
// Unicode path field that matches the stored name), code page 936 otherwise. Archives are crafted
// byte by byte here so that flags and fields are exactly as each case needs; the tools that
// write UTF-8 names are run as well. Names on disk are looked at with the system's own calls.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/zip/CraftedZip.h"
#include "tests/zip/ZipFixture.h"
#include "updater/zip/EntryName.h"
#include "updater/zip/ExtractZip.h"
#include "updater/zip/ZipReader.h"
#include "updater/zip/ZipResult.h"

using namespace ziptest;
namespace sfs = std::filesystem;

namespace {

const std::string kUtf8Flagged = "\xB5\xD8\xCD\xBC";  // 地图 in code page 936

struct NameCase {
    const char* label;
    std::vector<CraftedEntry> entries;
    std::optional<std::vector<std::string>> tree;  // nullopt: refused, nothing written
    std::optional<std::string> recordName;         // the first entry's name; nullopt: no record
};

std::vector<NameCase> NameCases() {
    return {
        {"utf-8 flag", {{"地图.txt", 0x800, "", "map"}}, std::vector<std::string>{"地图.txt"}, "\xB5\xD8\xCD\xBC.txt"},
        {"code page 936 without the flag",
         {{"\xB5\xD8\xCD\xBC.txt", 0, "", "map"}},
         std::vector<std::string>{"地图.txt"},
         "\xB5\xD8\xCD\xBC.txt"},
        {"ascii without the flag",
         {{"readme.txt", 0, "", "text"}},
         std::vector<std::string>{"readme.txt"},
         "readme.txt"},
        {"unicode path field over a code page 936 name",
         {{"\xB9\xD8\xBF\xA8.txt", 0, UnicodePathField("\xB9\xD8\xBF\xA8.txt", "关卡.txt"), "x"}},
         std::vector<std::string>{"关卡.txt"},
         "\xB9\xD8\xBF\xA8.txt"},
        {"unicode path field over a stand-in name",
         {{"__.txt", 0, ExtraBlock(0x5455, std::string(5, '\0')) + UnicodePathField("__.txt", "关卡.txt"), "x"}},
         std::vector<std::string>{"关卡.txt"},
         "\xB9\xD8\xBF\xA8.txt"},
        {"unicode path field of another name is ignored",
         {{"old.txt", 0, UnicodePathField("other.txt", "关卡.txt"), "x"}},
         std::vector<std::string>{"old.txt"},
         "old.txt"},
        {"mixed path inside a package",
         {{"关卡/", 0x800, "", ""}, {"关卡/第一关.map", 0x800, "", "level"}},
         std::vector<std::string>{"关卡/", "关卡/第一关.map"},
         "\xB9\xD8\xBF\xA8/"},
        {"second byte like a backslash",
         {{"\xB0\x5C.txt", 0, "", "x"}},
         std::vector<std::string>{"\xE7\x99\xA8.txt"},
         "\xB0\x5C.txt"},
        {"utf-8 name outside code page 936", {{"\xEA\xB0\x80.txt", 0x800, "", "x"}}, std::nullopt, std::nullopt},
        {"flagged name that is not utf-8", {{"\xB5\xD8.txt", 0x800, "", "x"}}, std::nullopt, std::nullopt},
        {"unicode path field outside code page 936",
         {{"a.txt", 0, UnicodePathField("a.txt", "\xF0\x9F\x98\x80.txt"), "x"}},
         std::nullopt,
         std::nullopt},
        {"bytes that are not code page 936", {{"\xFF\xFE.txt", 0, "", "x"}}, std::nullopt, "\xFF\xFE.txt"},
        // Tag characters have no code page 936 form; glibc's table writes them as no bytes at all.
        {"utf-8 name whose character would vanish",
         {{"Quillarn\xF3\xA0\x80\x81.exe", 0x800, "", "x"}},  // U+E0001
         std::nullopt,
         std::nullopt},
        {"vanishing character between two dots",
         {{".\xF3\xA0\x81\xBF./x", 0x800, "", "x"}},  // U+E007F
         std::nullopt,
         std::nullopt},
    };
}

class EntryNames : public ZipTest {};

TEST_F(EntryNames, UnpackUnderTheirNamesOrNotAtAll) {
    const std::vector<NameCase> cases = NameCases();
    for (size_t i = 0; i < cases.size(); ++i) {
        const NameCase& c = cases[i];
        SCOPED_TRACE(c.label);
        const std::string archive = Path("case" + std::to_string(i) + ".zip");
        WriteFile(archive, CraftArchive(c.entries));
        const std::string dest = MakeFolder("out" + std::to_string(i));

        const int result = ExtractZip(archive.c_str(), dest.c_str());
        if (c.tree) {
            EXPECT_EQ(result, kZipOk);
            EXPECT_EQ(TreeOf(dest), *c.tree);
        } else {
            EXPECT_NE(result, kZipOk);
            EXPECT_EQ(TreeOf(dest), std::vector<std::string>{});
        }
        ZipReaderPtr reader(ZipReader::Open(archive.c_str()));
        ASSERT_TRUE(reader);
        ZipEntry entry{};
        const int got = ZipReader::GetEntry(reader.get(), 0, entry);
        if (c.recordName) {
            ASSERT_EQ(got, kZipOk);
            EXPECT_EQ(std::string(entry.name), *c.recordName);
        } else {
            EXPECT_EQ(got, kZipNameRefused);
        }
    }
}

TEST(EntryNameText, Forms) {
    const std::string field = UnicodePathField("x", "地图");
    const std::span<const uint8_t> fieldBytes(reinterpret_cast<const uint8_t*>(field.data()), field.size());
    EXPECT_EQ(EntryNameText("地图", kZipUtf8NameFlag, {}), std::optional<std::string>(kUtf8Flagged));
    EXPECT_EQ(EntryNameText(kUtf8Flagged, 0, {}), std::optional<std::string>(kUtf8Flagged));
    EXPECT_EQ(EntryNameText("x", 0, fieldBytes), std::optional<std::string>(kUtf8Flagged));
    EXPECT_EQ(EntryNameText("y", 0, fieldBytes), std::optional<std::string>("y"));  // the field is for "x"
    // A block that claims more bytes than the field holds ends the walk.
    const std::string cut = field.substr(0, field.size() - 1);
    const std::span<const uint8_t> cutBytes(reinterpret_cast<const uint8_t*>(cut.data()), cut.size());
    EXPECT_EQ(EntryNameText("x", 0, cutBytes), std::optional<std::string>("x"));
}

// The tools that write UTF-8 names (with the flag) give the same tree on disk.
struct Producer {
    const char* name;
    const char* tool;
    std::string command;  // run in the source folder; OUT stands for the archive's path
};

void PrintTo(const Producer& producer, std::ostream* out) { *out << producer.name; }

std::vector<Producer> Producers() {
    const std::string py = "python3 '" + std::string(QUILLARN_SOURCE_DIR) + "/tests/zip/write_zip.py' ";
    return {
        {"7z", "7z", "7z a -tzip -bd OUT . > /dev/null"},
        {"bsdtar", "bsdtar", "bsdtar -a -cf OUT ."},
        {"python", "python3", py + "deflated . OUT"},
        {"jar", "jar", "jar cfM OUT ."},
    };
}

class ChineseProducerTest : public ZipTest, public ::testing::WithParamInterface<Producer> {};

TEST_P(ChineseProducerTest, UnpacksUnderTheSameNames) {
    const Producer& producer = GetParam();
    if (std::system(("command -v " + std::string(producer.tool) + " > /dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << producer.tool << " is not installed";
    const std::string source = MakeFolder("source");
    sfs::create_directories(source + "/关卡/第二章");
    WriteFile(source + "/地图.txt", "map\n");
    WriteFile(source + "/关卡/第一关.map", "level one\n");
    WriteFile(source + "/关卡/第二章/沙漠.map", PseudoRandomBytes(20000, 4));
    const std::string archive = Path("chinese.zip");
    std::string command = producer.command;
    command.replace(command.find("OUT"), 3, "'" + archive + "'");
    // The tools take names from the locale: a UTF-8 one, as on any current system.
    ASSERT_EQ(std::system(("cd '" + source + "' && LC_ALL=C.UTF-8 " + command).c_str()), 0);

    const std::string dest = MakeFolder("dest");
    ASSERT_EQ(ExtractZip(archive.c_str(), dest.c_str()), kZipOk);
    EXPECT_EQ(TreeOf(dest), TreeOf(source));
    EXPECT_EQ(ReadFile(dest + "/关卡/第二章/沙漠.map"), ReadFile(source + "/关卡/第二章/沙漠.map"));
}

INSTANTIATE_TEST_SUITE_P(Tools, ChineseProducerTest, ::testing::ValuesIn(Producers()),
                         [](const ::testing::TestParamInfo<Producer>& info) { return std::string(info.param.name); });

}  // namespace
