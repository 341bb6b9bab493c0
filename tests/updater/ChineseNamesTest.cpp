// Items with Chinese names: their addresses, the run against sites of either kind, the window's
// texts, and a name that code page 936 cannot hold.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/text/Text.h"
#include "platform/ui/WindowApi.h"
#include "tests/updater/UpdateRunFixture.h"
#include "tests/zip/CraftedZip.h"
#include "updater/fetch/ItemAddress.h"
#include "updater/ui/UpdaterTemplates.h"

using testsupport::UpdateRunTest;

namespace {

constexpr const char* kSite = "http://h/s/";

TEST(ItemAddress, StandardAndCodePageForms) {
    struct Case {
        const char* label;
        std::string name;  // code page 936
        bool hasForm;
        const char* standard;
        const char* codePage;
    } cases[] = {
        {"ascii", "maps/readme.txt", true, "http://h/s/maps/readme.txt", "http://h/s/maps/readme.txt"},
        {"blank", "a b.txt", true, "http://h/s/a%20b.txt", "http://h/s/a%20b.txt"},
        {"chinese", "\xB5\xD8\xCD\xBC.txt", true, "http://h/s/%E5%9C%B0%E5%9B%BE.txt", "http://h/s/%B5%D8%CD%BC.txt"},
        {"mixed path", "\xB9\xD8\xBF\xA8/a.map", true, "http://h/s/%E5%85%B3%E5%8D%A1/a.map",
         "http://h/s/%B9%D8%BF%A8/a.map"},
        {"second byte like a backslash", "\xB0\x5C.txt", true, "http://h/s/%E7%99%A8.txt", "http://h/s/%B0%5C.txt"},
        // The manifest's text turned a character code page 936 cannot hold into '?'.
        {"lost character", "?.txt", false, "", ""},
        {"invalid bytes", "\xFF.txt", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ItemAddress address(kSite, c.name);
        EXPECT_EQ(address.HasForm(), c.hasForm);
        if (c.hasForm) {
            EXPECT_EQ(address.Standard(), c.standard);
            EXPECT_EQ(address.CodePage(), c.codePage);
        }
    }
}

std::string Bytes(std::size_t size, char seed) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = char(seed + i * 7 + (i >> 9));
    return body;
}

// Names as the manifest (UTF-8) and the disk (UTF-8) carry them.
const std::string kMap = "地图.txt";
const std::string kDeep = "存档/第一关.map";
const std::string kPlain = "readme.txt";
const std::string kPackage = "关卡.zip";

struct SiteKind {
    const char* label;
    bool codePageOnly;  // the site knows its files under their code page 936 bytes only
    bool gb2312;        // its manifest is written in code page 936 and says so
};

void PrintTo(const SiteKind& kind, std::ostream* out) { *out << kind.label; }

class ChineseNamesRun : public UpdateRunTest, public ::testing::WithParamInterface<SiteKind> {
protected:
    // The site's path for a name: as a server with UTF-8 names decodes it, or as one whose files
    // carry code page 936 names does.
    std::string SitePath(const std::string& utf8) const {
        return "/" + (GetParam().codePageOnly ? text::FromUtf8(utf8) : utf8);
    }
};

TEST_P(ChineseNamesRun, InstallsTheSameFilesUnderTheirProperNames) {
    StartLobby();
    // One item after another: the label is looked at while the next item is asked for.
    WriteSettings("Transfers=1\n");
    // The package: entries marked UTF-8, one in a folder of its own.
    const std::string package = ziptest::CraftArchive({{"第一关.map", 0x800, "", "level one\n"},
                                                       {"第二章/", 0x800, "", ""},
                                                       {"第二章/沙漠.map", 0x800, "", Bytes(7000, 's')}});
    const std::vector<std::pair<std::string, std::string>> items = {
        {kPlain, Bytes(3000, 'r')}, {kMap, Bytes(40000, 'm')}, {kDeep, Bytes(5000, 'd')}, {kPackage, package}};
    for (const auto& [name, body] : items) m_site.Serve(SitePath(name), body);
    const std::string manifest = GetParam().gb2312
                                     ? "<?xml version=\"1.0\" encoding=\"gb2312\"?>" + text::FromUtf8(Manifest(items))
                                     : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Manifest(items);
    m_site.Serve("/update.xml", manifest, "text/xml");

    // The label while the item after the Chinese one is asked for shows the Chinese one.
    std::string labelAtDeep;
    m_site.Route(SitePath(kDeep), [&](const httplib::Request&, httplib::Response& response) {
        while (m_dialog.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        labelAtDeep = text::ToUtf8(ui::GetCaption(ui::GetDlgItem(m_dialog.load(), IDC_STATIC_FILE)));
        response.set_content(items[2].second, "application/octet-stream");
    });
    RunUpdater();

    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    for (const auto& [name, body] : items) {
        if (name != kPackage) {
            EXPECT_EQ(m_folder.Read(name), body) << name;
        }
    }
    EXPECT_EQ(m_folder.Read("关卡/第一关.map"), "level one\n");
    EXPECT_EQ(m_folder.Read("关卡/第二章/沙漠.map"), Bytes(7000, 's'));
    EXPECT_FALSE(m_folder.Exists(kPackage));
    EXPECT_EQ(labelAtDeep, "正在下载 地图.txt ");
    // Asked once at the standard form; the code page form only after a 404.
    const std::vector<std::string> requests = m_site.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/地图.txt"), 1);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/" + text::FromUtf8(kMap)),
              GetParam().codePageOnly ? 1 : 0);
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/" + kPlain), 1);
    // Nothing else was made in the program folder: no file under code page 936 bytes.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(text::FromUtf8Strict(name).has_value()) << "a name that is not UTF-8: " << name;
    }
    const std::string log = m_folder.Read("Quillarn.log");
    EXPECT_NE(log.find(GetParam().codePageOnly ? "地图.txt: its UTF-8 address answered 404, asked for at its code page "
                                                 "936 address, status 200"
                                               : "地图.txt: asked for at its UTF-8 address, status 200"),
              std::string::npos)
        << log;

    // A second run finds everything current under those names.
    m_notifies.clear();
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{0});
}

INSTANTIATE_TEST_SUITE_P(Sites, ChineseNamesRun,
                         ::testing::Values(SiteKind{"Utf8Names", false, false}, SiteKind{"CodePageNames", true, false},
                                           SiteKind{"CodePageNamesGb2312Manifest", true, true}),
                         [](const ::testing::TestParamInfo<SiteKind>& info) { return std::string(info.param.label); });

TEST_F(UpdateRunTest, ProgramFolderWithAChineseName) {
    // The program lives in 游戏 (UTF-8 on disk); inside, its path is code page 936 throughout.
    const std::string folder = m_folder.Path() + "游戏";
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(m_folder.Path() + "Orrinvale", folder + "/Orrinvale");
    m_folder.Write("游戏/Quillarn.INI", "[Download]\nsite1=" + m_site.BaseUrl() + "\n");
    const int timeout = m_context.sessionOptions.receiveTimeoutMs;
    m_context = AppContext::ForExecutable(text::FromUtf8(folder + "/Quillarn"));
    m_context.sessionOptions.receiveTimeoutMs = timeout;
    StartLobby();
    const std::string body = Bytes(6000, 'g');
    Publish({{kMap, body}});
    RunUpdater();

    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    EXPECT_EQ(m_folder.Read("游戏/" + kMap), body);
    EXPECT_FALSE(m_folder.Exists(kMap));
    EXPECT_NE(m_folder.Read("游戏/Quillarn.log").find("地图.txt"), std::string::npos);
    for (int i = 0; i < 500 && m_folder.Read("游戏/restarted.log").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(m_folder.Read("游戏/restarted.log"), "-noupdate\n");
}

struct BoxCase {
    const char* label;
    std::string name;   // in the manifest (UTF-8)
    bool servedIntact;  // else the site serves other bytes than the manifest's digests
    const char* messageStart;
    const char* logLine;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.label; }

class ChineseNameFailure : public UpdateRunTest, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(ChineseNameFailure, TheFailureBoxNamesTheItemAndNothingIsWritten) {
    const BoxCase& c = GetParam();
    StartLobby();
    WriteSettings();
    const std::string body = Bytes(3000, 'k');
    m_site.Serve("/" + c.name, c.servedIntact ? body : body + "tampered");
    m_site.Serve("/update.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + Manifest({{c.name, body}}), "text/xml");

    std::string message;
    int boxes = 0;
    RunUpdater([&](ui::Hwnd) {
        auto box = WaitForWindow("MessageBox");
        if (!box) return;
        ++boxes;
        if (ui::Hwnd local = ui::FindTopWindow("MessageBox"))
            message = text::ToUtf8(ui::GetCaption(ui::GetDlgItem(local, ui::IDC_MESSAGE_TEXT)));
        ipc::SendWindowMessage(*box, ipc::Message{ui::WM_COMMAND, ui::IDOK, 0});
    });

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(message.rfind(c.messageStart, 0), 0u) << message;
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    EXPECT_FALSE(m_folder.Exists(c.name));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
    // A name without a form is never asked for nor written, under no replacement name either.
    if (c.servedIntact) {
        EXPECT_EQ(m_site.Requests(), std::vector<std::string>{"/update.xml"});
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".txt"), std::string::npos) << entry.path();
    }
    EXPECT_NE(m_folder.Read("Quillarn.log").find(c.logLine), std::string::npos) << m_folder.Read("Quillarn.log");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ChineseNameFailure,
    ::testing::Values(
        // A syllable code page 936 has no character for: the manifest's text holds '?' instead.
        BoxCase{"OutsideTheCodePage", "\xEA\xB0\x80.txt", true, "更新下载 ?.txt 文件失败文件失败，",
                "?.txt refused: its name has a character that code page 936 cannot hold"},
        // A tag character, which glibc's table writes as no bytes at all: '?' as well.
        BoxCase{"VanishingCharacter", "a\xF3\xA0\x80\x81.txt", true, "更新下载 a?.txt 文件失败文件失败，",
                "a?.txt refused: its name has a character that code page 936 cannot hold"},
        BoxCase{"ChineseDigestMismatch", "地图.txt", false, "更新下载 地图.txt 文件失败文件失败，",
                "地图.txt refused: its MD5 does not match"}),
    [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.label); });

}  // namespace
