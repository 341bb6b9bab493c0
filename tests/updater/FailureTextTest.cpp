// What the failure box says: short Chinese texts for the common causes, the download-failed
// text for every other, and never a library's English description.
#include <signal.h>
#include <sys/resource.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "platform/text/Text.h"
#include "platform/ui/WindowApi.h"
#include "tests/updater/UpdateRunFixture.h"
#include "updater/fetch/FailureText.h"

using testsupport::UpdateRunTest;

namespace {

// One row of the table below. The failure is built by fail only when the test runs, from the item
// name converted there, and shownUtf8 is the whole text expected, so it has to repeat that name.
struct Cause {
    const char* label;
    std::function<FailureText(const std::string& item)> fail;
    const char* shownUtf8;
};
// GoogleTest finds this by argument-dependent lookup and prints the label instead of dumping the
// struct's bytes.
void PrintTo(const Cause& c, std::ostream* out) { *out << c.label; }

using NetCause = net::NetworkException::Cause;
// The error number and the English text are the same for every cause, so only the cause can make
// the shown texts differ.
FailureText Network(NetCause cause, const std::string& item) {
    return FailureText::OfNetwork(net::NetworkException(cause, 0, "English text of the library"), item);
}
// Pairs a cause with an error number and a name freely, where FromOsError starts from the number.
// The table needs this for badPath: with -1 and the 301-character kLongPath the path is too long,
// with ENOENT and "a/b" the general download text is due.
FailureText File(int cause, long osError, const std::string& name, const std::string& item) {
    return FailureText::OfFile(fs::FileException(cause, osError, name), item);
}

class FailureTextCauseTest : public ::testing::TestWithParam<Cause> {};

TEST_P(FailureTextCauseTest, ShowsAShortChineseTextAndKeepsTheLibrarysForTheLog) {
    const std::string item = text::FromUtf8("地图.dat");
    const FailureText failure = GetParam().fail(item);
    EXPECT_EQ(text::ToUtf8(failure.Shown()), GetParam().shownUtf8);
    EXPECT_FALSE(failure.Detail().empty());
    // An empty detail would be found at position 0 and fail here too; the check before it makes
    // that case readable in the report.
    EXPECT_EQ(failure.Shown().find(failure.Detail()), std::string::npos);
}

using fs::FileException;
const std::string kLongPath = "/" + std::string(300, 'p');

// Causes with a text of their own read "item（cause）", the others fall back to "下载 item 文件失败".
// ENOSPC and EDQUOT must give the same text. The labels become test names, so they have to be
// unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Causes, FailureTextCauseTest,
    ::testing::Values(
        Cause{"CannotConnect", [](auto& item) { return Network(NetCause::cannotConnect, item); },
              "地图.dat（无法连接服务器）"},
        Cause{"NameNotFound", [](auto& item) { return Network(NetCause::nameNotFound, item); },
              "地图.dat（找不到服务器）"},
        Cause{"TimedOut", [](auto& item) { return Network(NetCause::timedOut, item); }, "地图.dat（连接超时）"},
        Cause{"ConnectionReset", [](auto& item) { return Network(NetCause::connectionReset, item); },
              "地图.dat（连接被重置）"},
        Cause{"Certificate", [](auto& item) { return Network(NetCause::certificate, item); },
              "地图.dat（服务器证书验证失败）"},
        Cause{"BodyCutShort", [](auto& item) { return Network(NetCause::partialBody, item); },
              "下载 地图.dat 文件失败"},
        Cause{"SessionAborted", [](auto& item) { return Network(NetCause::aborted, item); }, "下载 地图.dat 文件失败"},
        Cause{"OtherNetworkCause", [](auto& item) { return Network(NetCause::other, item); }, "下载 地图.dat 文件失败"},
        Cause{"DiskFull", [](auto& item) { return FailureText::OfFile(FileException::FromOsError(ENOSPC, "a"), item); },
              "地图.dat（磁盘空间不足）"},
        Cause{"QuotaExceeded",
              [](auto& item) { return FailureText::OfFile(FileException::FromOsError(EDQUOT, "a"), item); },
              "地图.dat（磁盘空间不足）"},
        Cause{"AccessDenied",
              [](auto& item) { return FailureText::OfFile(FileException::FromOsError(EACCES, "a"), item); },
              "地图.dat（拒绝访问）"},
        Cause{"NameTooLongForTheSystem",
              [](auto& item) { return FailureText::OfFile(FileException::FromOsError(ENAMETOOLONG, "a"), item); },
              "地图.dat（路径过长）"},
        Cause{"PathTooLongForThePathBuffer",
              [](auto& item) { return File(FileException::badPath, -1, kLongPath, item); }, "地图.dat（路径过长）"},
        Cause{"MissingFolder", [](auto& item) { return File(FileException::badPath, ENOENT, "a/b", item); },
              "下载 地图.dat 文件失败"},
        Cause{"OtherFileCause", [](auto& item) { return File(FileException::sharingViolation, EAGAIN, "a", item); },
              "下载 地图.dat 文件失败"}),
    [](const ::testing::TestParamInfo<Cause>& info) { return std::string(info.param.label); });

// Whole runs in which the failure really happens: the box shows the short text.
struct RunFailure {
    const char* label;
    // Called after the file is published and before the updater starts, so a case can change how
    // the site answers or what the folder holds.
    std::function<void(testsupport::TestSite&, testsupport::ProgramFolder&, const std::string& body)> prepare;
    // Only the start of the message is compared; what follows the comma is left open.
    const char* messageStartUtf8;
    std::string tempDir = "Update";
    // RLIM_INFINITY means that no limit is set for the run at all.
    rlim_t fileSizeLimit = RLIM_INFINITY;
};
void PrintTo(const RunFailure& c, std::ostream* out) { *out << c.label; }

// The file size limit stands in for a full disk: writes beyond it fail with EFBIG.
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without privileges. Both the limit and the signal setting hold for the whole
    // process, every thread included.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        // By default SIGXFSZ ends the process. It has to be ignored before the limit is lowered,
        // so that a write beyond it returns an error instead.
        m_savedSignal = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes first, then the signal: the other way round, a write between the two
        // steps could still kill the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        signal(SIGXFSZ, m_savedSignal);
    }

private:
    rlimit m_saved{};
    sighandler_t m_savedSignal;
};

// The fixture is already a GoogleTest test class, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class FailureBoxTest : public UpdateRunTest, public ::testing::WithParamInterface<RunFailure> {};

TEST_P(FailureBoxTest, NamesTheCauseInChinese) {
    StartLobby();
    WriteSettings("[Setup]\nTempDir=" + GetParam().tempDir + "\n");
    const std::string body(300000, 'b');
    Publish({{"bad.dat", body}});
    GetParam().prepare(m_site, m_folder, body);

    std::string message;
    std::optional<FileSizeLimit> limit;
    // Set only now, so that the limit covers the run and not the writing of the settings or the
    // preparation of the case.
    if (GetParam().fileSizeLimit != RLIM_INFINITY) limit.emplace(GetParam().fileSizeLimit);
    RunUpdater([&](ui::Hwnd) {
        auto box = WaitForWindow("MessageBox");
        // Without a box the message stays empty, and the comparison of its start fails below.
        if (!box) return;
        if (ui::Hwnd local = ui::FindTopWindow("MessageBox"))
            message = text::ToUtf8(ui::GetCaption(ui::GetDlgItem(local, ui::IDC_MESSAGE_TEXT)));
        // OK is sent only after the caption has been read, since the box may be gone once it is
        // answered.
        ipc::SendWindowMessage(*box, ipc::Message{ui::WM_COMMAND, ui::IDOK, 0});
    });
    // Lifted before the checks, so that nothing they report is written under the limit.
    limit.reset();

    // rfind with position 0 matches only at the very start, so this is a "starts with" check.
    EXPECT_EQ(message.rfind(GetParam().messageStartUtf8, 0), 0u) << message;
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    EXPECT_FALSE(m_folder.Exists("bad.dat"));
}

// The body has 300000 bytes: the cut answer stops after 150000, and the limit of 100000 is crossed
// part of the way through the file. The 250-character folder name is still allowed as a single
// name on Linux, so it is the path as a whole that is too long.
INSTANTIATE_TEST_SUITE_P(
    Runs, FailureBoxTest,
    ::testing::Values(RunFailure{"BodyShorterThanAnnounced",
                                 [](auto& site, auto&, const std::string& body) {
                                     site.ServeCut("/bad.dat", body, body.size() / 2);
                                 },
                                 "更新下载 bad.dat 文件失败文件失败，"},
                      RunFailure{"ServerFallsSilent",
                                 [](auto& site, auto&, const std::string& body) {
                                     site.ServeStall("/bad.dat", body, 100, std::chrono::seconds(4));
                                 },
                                 "更新bad.dat（连接超时）文件失败，"},
                      RunFailure{"DownloadNameTakenByAFolder",
                                 [](auto&, auto& folder, const std::string&) {
                                     // A folder already stands where the download would be
                                     // written, so no file can be opened there.
                                     std::filesystem::create_directories(folder.Path() + "Update/bad.dat");
                                 },
                                 "更新bad.dat（拒绝访问）文件失败，"},
                      RunFailure{"WritesBeyondTheFileSizeLimit", [](auto&, auto&, const std::string&) {},
                                 "更新bad.dat（磁盘空间不足）文件失败，", "Update", 100000},
                      RunFailure{"DownloadFolderPathTooLong", [](auto&, auto&, const std::string&) {},
                                 "更新bad.dat（路径过长）文件失败，", std::string(250, 'd')}),
    [](const ::testing::TestParamInfo<RunFailure>& info) { return std::string(info.param.label); });

}  // namespace
