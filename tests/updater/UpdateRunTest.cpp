/*
 * Runs whole updates and checks three results: what the lobby window was told, what ended up in
 * the program folder, and what the dialog's controls showed. A test starts the lobby, writes the
 * settings and publishes items, then replaces a route where the server has to stall, break off or
 * answer wrongly. RunUpdater keeps the test thread in the message loop until the program ends.
 * Meanwhile route handlers and the helper lambda act on the live window from other threads, and
 * what they store in locals is checked after RunUpdater returns.
 */
#include "tests/updater/UpdateRunFixture.h"

#include "platform/fs/Profile.h"
#include "platform/text/Text.h"
#include "platform/ui/WindowApi.h"
#include "tests/zip/ZipFixture.h"
#include "updater/ui/UpdaterTemplates.h"

using testsupport::UpdateRunTest;

namespace {

// Bytes step by 31 and shift by one more every 256 positions, so the pattern repeats only after
// 65536 bytes. With seed 'a' (97), byte 0 is 97 and byte 256 is 98. Blocks of 8192 bytes joined in
// the wrong order within that span therefore give a different body.
std::string Bytes(std::size_t size, char seed) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = char(seed + i * 31 + (i >> 8));
    return body;
}

std::string Utf8(const std::string& cp936) { return text::ToUtf8(cp936); }

// Called from the site's handlers, which may be asked for an item before RunUpdater has stored the
// handle. It polls without a time limit, so it returns only once there is a window.
ui::Hwnd WaitForHwnd(const std::atomic<ui::Hwnd>& hwnd) {
    while (hwnd.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return hwnd.load();
}

// The figures start at -1, so a snapshot that was never taken fails the checks instead of passing
// for a bar at 0. They count units of 1024 bytes.
struct ControlSnapshot {
    std::string fileLine, sizeLine;
    long fileHigh = -1, filePos = -1, totalHigh = -1, totalPos = -1;
};

// Sends a separate message for each value, so the UI thread may update the controls between two
// reads. The values belong together only if the transfer stands still meanwhile.
ControlSnapshot Snapshot(ui::Hwnd dialog) {
    ControlSnapshot s;
    s.fileLine = Utf8(ui::GetCaption(ui::GetDlgItem(dialog, IDC_STATIC_FILE)));
    s.sizeLine = Utf8(ui::GetCaption(ui::GetDlgItem(dialog, IDC_STATIC_SIZE)));
    s.fileHigh = long(ui::SendWindowMessage(ui::GetDlgItem(dialog, IDC_PROGRESS_FILE), ui::PBM_GETRANGE, 0, 0));
    s.filePos = long(ui::SendWindowMessage(ui::GetDlgItem(dialog, IDC_PROGRESS_FILE), ui::PBM_GETPOS, 0, 0));
    s.totalHigh = long(ui::SendWindowMessage(ui::GetDlgItem(dialog, 1003), ui::PBM_GETRANGE, 0, 0));
    s.totalPos = long(ui::SendWindowMessage(ui::GetDlgItem(dialog, 1003), ui::PBM_GETPOS, 0, 0));
    return s;
}

TEST_F(UpdateRunTest, NoLobbyWindowEndsAtOnceWithoutReadingOrFetching) {
    WriteSettings();
    Publish({{"a.dat", Bytes(100, 'a')}});
    RunUpdater();
    EXPECT_TRUE(m_site.Requests().empty());
    EXPECT_FALSE(m_folder.Exists("Update"));  // the settings were never acted on
}

TEST_F(UpdateRunTest, NothingToUpdateTellsTheLobbyZero) {
    StartLobby();
    WriteSettings();
    // The installed file has the same size and digest as the manifest entry, so the item itself is
    // never asked for.
    m_folder.Write("a.dat", "current");
    Publish({{"a.dat", "current"}});
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{0});
    EXPECT_EQ(m_site.Requests(), std::vector<std::string>{"/update.xml"});
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

// A release whose only change is a file it no longer has: the lobby is told 1 and ends, the
// file goes, and the lobby is started again.
TEST_F(UpdateRunTest, ARemovalAloneTellsTheLobbyOneAndRestartsIt) {
    StartLobby();
    WriteSettings();
    m_folder.Write("a.dat", "current");
    m_folder.Write("old.txt", "left the release");
    // Written by hand because Manifest() makes only item entries. The sizes 7 and 16 are the
    // lengths of the two texts written above; a changed text needs a changed size here.
    m_site.Serve("/update.xml",
                 "<manifest><velmora><item name=\"a.dat\" size=\"7\" key=\"" + testsupport::DigestOf("current") +
                     "\"/><removed name=\"old.txt\" size=\"16\" key=\"" + testsupport::DigestOf("left the release") +
                     "\"/></velmora></manifest>",
                 "text/xml");
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_FALSE(m_folder.Exists("old.txt"));
    EXPECT_EQ(RestartLog(), "-noupdate\n");
    EXPECT_EQ(m_site.Requests(), std::vector<std::string>{"/update.xml"});
}

// The lobby gets the same single 0 as when there is nothing to update.
TEST_F(UpdateRunTest, FailingManifestTellsTheLobbyZero) {
    StartLobby();
    WriteSettings();
    m_site.ServeStatus("/update.xml", 500, "oops");
    RunUpdater();
    EXPECT_EQ(Notifies(), std::vector<int>{0});
}

// One item after another (Transfers=1), as every run fetched before items went in flight together.
TEST_F(UpdateRunTest, SeveralItemsArriveVerifiedShowProgressAndAreInstalled) {
    StartLobby();
    WriteSettings("Transfers=1\n");
    const std::string first = Bytes(20000, 'a'), second = Bytes(300000, 'b'), third = Bytes(5000, 'c');
    Publish({{"first.dat", first}, {"second.dat", second}, {"third.dat", third}});

    // While the third item is asked for, the controls show the second one complete.
    ControlSnapshot atThird;
    // Takes over the path that Publish has just set up. The snapshot is taken before the response
    // is filled in, so no byte of the third item can have arrived yet.
    m_site.Route("/third.dat", [&](const httplib::Request&, httplib::Response& response) {
        atThird = Snapshot(WaitForHwnd(m_dialog));
        response.set_content(third, "application/octet-stream");
    });
    RunUpdater();

    EXPECT_EQ(Notifies(), std::vector<int>{1});
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    EXPECT_EQ(m_folder.Read("first.dat"), first);
    EXPECT_EQ(m_folder.Read("second.dat"), second);
    EXPECT_EQ(m_folder.Read("third.dat"), third);
    EXPECT_EQ(RestartLog(), "-noupdate\n");
    EXPECT_EQ(m_site.Requests(), (std::vector<std::string>{"/update.xml", "/first.dat", "/second.dat", "/third.dat"}));

    EXPECT_EQ(atThird.fileLine, "正在下载 second.dat ");
    EXPECT_EQ(atThird.sizeLine, "大小 292 KB  已下载 292 KB");
    EXPECT_EQ(atThird.fileHigh, 300000 >> 10);
    EXPECT_EQ(atThird.filePos, 300000 >> 10);
    // Bytes are added first and turned into KB once: 325000 >> 10 is 317, whereas 19 + 292 + 4
    // would give 315. For the position, 320000 >> 10 is 312, not 311.
    EXPECT_EQ(atThird.totalHigh, (20000 + 300000 + 5000) >> 10);
    EXPECT_EQ(atThird.totalPos, (20000 + 300000) >> 10);
}

TEST_F(UpdateRunTest, WhileTheServerStallsTheWindowShowsEveryByteReceivedSoFar) {
    StartLobby();
    WriteSettings();
    const std::string body = Bytes(300000, 'd');
    constexpr std::size_t kBeforeStall = 12 * 8192;  // whole blocks: a part-filled block is not reported yet
    Publish({{"stalls.dat", body}});

    // The body stops after its first part until the window shows that part in full;
    // the worker is blocked in a read meanwhile, so only the window's own looks can show it.
    ControlSnapshot duringStall;
    m_site.Route("/stalls.dat", [&](const httplib::Request&, httplib::Response& response) {
        // The provider is called again with the offset reached so far. At 0 it sends 98304 bytes,
        // exactly 96 KB. At 98304 it holds the body back while it watches the window, then sends
        // the remaining 201696 bytes in one write.
        response.set_content_provider(
            body.size(), "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write(body.data(), kBeforeStall);
                    return true;
                }
                if (offset == kBeforeStall) {
                    // Well inside the receive time-out.
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    do {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        duringStall = Snapshot(WaitForHwnd(m_dialog));
                    } while (duringStall.filePos != long(kBeforeStall >> 10) &&
                             std::chrono::steady_clock::now() < giveUp);
                    // The figures are applied in one go on the UI thread, but a
                    // snapshot reads control by control: read again once complete.
                    duringStall = Snapshot(WaitForHwnd(m_dialog));
                }
                sink.write(body.data() + offset, body.size() - offset);
                return true;
            });
    });
    RunUpdater();

    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    EXPECT_EQ(m_folder.Read("stalls.dat"), body);
    EXPECT_EQ(duringStall.fileLine, "正在下载 stalls.dat ");
    EXPECT_EQ(duringStall.sizeLine, "大小 292 KB  已下载 96 KB");
    EXPECT_EQ(duringStall.fileHigh, long(body.size() >> 10));
    EXPECT_EQ(duringStall.filePos, long(kBeforeStall >> 10));
    EXPECT_EQ(duringStall.totalPos, long(kBeforeStall >> 10));
}

// Items in flight together: the first stops after its first part while the two after it
// arrive whole. Until it goes on, the label and the file bar show the first item (the oldest
// in flight), and the total bar every byte received.
TEST_F(UpdateRunTest, WithItemsInFlightTheWindowShowsTheOldestAndCountsEveryByte) {
    StartLobby();
    // No Transfers line is written, so the default has to allow at least two items at once. One at
    // a time, the total would stay at 48 KB while the first item waits.
    WriteSettings();
    const std::string first = Bytes(200000, 'f'), second = Bytes(30000, 's'), third = Bytes(40000, 't');
    constexpr std::size_t kBeforeStall = 6 * 8192;
    // 49152 + 30000 + 40000 is 119152 bytes, or 116 KB. The two later items count in full once
    // they are whole, although their sizes are no multiples of 8192.
    constexpr long kAllSoFar = long((kBeforeStall + 30000 + 40000) >> 10);
    Publish({{"first.dat", first}, {"second.dat", second}, {"third.dat", third}});

    ControlSnapshot duringStall;
    m_site.Route("/first.dat", [&](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(
            first.size(), "application/octet-stream", [&](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset == 0) {
                    sink.write(first.data(), kBeforeStall);
                    return true;
                }
                // The wait watches the total bar because the file bar reaches 48 KB from the first
                // item alone, possibly before the other two have arrived.
                if (offset == kBeforeStall) {
                    // Well inside the receive time-out.
                    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    do {
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        duringStall = Snapshot(WaitForHwnd(m_dialog));
                    } while (duringStall.totalPos != kAllSoFar && std::chrono::steady_clock::now() < giveUp);
                    // A snapshot reads control by control: read again once complete.
                    duringStall = Snapshot(WaitForHwnd(m_dialog));
                }
                sink.write(first.data() + offset, first.size() - offset);
                return true;
            });
    });
    RunUpdater();

    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    EXPECT_EQ(m_folder.Read("first.dat"), first);
    EXPECT_EQ(m_folder.Read("second.dat"), second);
    EXPECT_EQ(m_folder.Read("third.dat"), third);
    EXPECT_EQ(duringStall.fileLine, "正在下载 first.dat ");
    EXPECT_EQ(duringStall.sizeLine, "大小 195 KB  已下载 48 KB");
    EXPECT_EQ(duringStall.fileHigh, long(first.size() >> 10));
    EXPECT_EQ(duringStall.filePos, long(kBeforeStall >> 10));
    EXPECT_EQ(duringStall.totalHigh, long((200000 + 30000 + 40000) >> 10));
    EXPECT_EQ(duringStall.totalPos, kAllSoFar);
}

TEST_F(UpdateRunTest, DigestDifferingOnlyInCaseCountsAsVerified) {
    StartLobby();
    WriteSettings();
    const std::string body = Bytes(4000, 'x');
    // Publish would write the digest just as DigestOf returns it, so this test builds its own
    // manifest with the letters in upper case.
    std::string key = testsupport::DigestOf(body);
    for (char& c : key) c = char(toupper(c));
    m_site.Serve("/x.dat", body);
    m_site.Serve("/update.xml",
                 "<manifest><velmora><item name=\"x.dat\" size=\"4000\" key=\"" + key + "\"/></velmora></manifest>");
    RunUpdater();
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateReceived);
    EXPECT_EQ(m_folder.Read("x.dat"), body);
}

// One way for bad.dat to fail. serve runs after Publish, so that it replaces the good answer; its
// body is the content the manifest describes. A serve that does nothing leaves the good answer in
// place, and the failure then comes from the settings.
struct FailureCase {
    // Also ends the name of the generated test, so it must be unique and hold only letters, digits
    // and underscores.
    const char* label;
    std::function<void(testsupport::TestSite&, const std::string& body)> serve;
    // False leaves the name unchecked; it does not demand that the name be absent.
    bool namedInMessage;  // the "any other failure" text names the item
    // When set, written under [Setup] after the [Download] lines. A key belongs to the section
    // header above it, so Transfers=1 has to come first. Null leaves the section out.
    const char* tempDir = nullptr;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

class DownloadFailureTest : public UpdateRunTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloadFailureTest, OneMessageBoxThenTheWindowClosesAndNothingIsInstalled) {
    StartLobby();
    // One item after another (Transfers=1): nothing after the failed item is asked for.
    WriteSettings(std::string("Transfers=1\n") +
                  (GetParam().tempDir ? std::string("[Setup]\nTempDir=") + GetParam().tempDir + "\n" : ""));
    const std::string good = Bytes(9000, 'g'), later = Bytes(9000, 'l');
    Publish({{"bad.dat", good}, {"later.dat", later}});
    GetParam().serve(m_site, good);

    std::string caption, message;
    int boxes = 0;
    // RunUpdater joins this thread before it returns, so the locals can be read afterwards without
    // a lock. If no box appears within 20 seconds, boxes stays 0.
    RunUpdater([&](ui::Hwnd) {
        auto box = WaitForWindow("MessageBox");
        if (!box) return;
        ++boxes;
        caption = box->titleUtf8;
        // The text sits in a child control, read through a local window handle. This has to happen
        // before OK is sent, since that closes the box.
        if (ui::Hwnd local = ui::FindTopWindow("MessageBox"))
            message = Utf8(ui::GetCaption(ui::GetDlgItem(local, ui::IDC_MESSAGE_TEXT)));
        ipc::SendWindowMessage(*box, ipc::Message{ui::WM_COMMAND, ui::IDOK, 0});
    });

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "提示");
    EXPECT_NE(message.find("更新"), std::string::npos) << message;
    EXPECT_NE(message.find("文件失败，请到"), std::string::npos) << message;
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // message begins.
    if (GetParam().namedInMessage) {
        EXPECT_EQ(message.rfind("更新下载 bad.dat 文件失败文件失败，", 0), 0u) << message;
    }
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    const auto requests = m_site.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "/later.dat"), 0);
    EXPECT_FALSE(m_folder.Exists("bad.dat"));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

// The first four cases deliver a complete answer with wrong content: 9 bytes, two web pages, and
// the right 9000 bytes with 8 more behind them. There the message must name the item. The other
// three break off, fall silent or set another download folder, and only the general wording is
// checked.
INSTANTIATE_TEST_SUITE_P(
    Failures, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"ShortBody", [](auto& site, const std::string&) { site.Serve("/bad.dat", "tiny body"); }, true},
        FailureCase{"HtmlPage",
                    [](auto& site, const std::string&) {
                        site.Serve("/bad.dat", "<html><body>" + std::string(100, 'x') + "</body></html>");
                    },
                    true},
        FailureCase{"DoctypePage",
                    [](auto& site, const std::string&) {
                        site.Serve("/bad.dat", "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>gone</p>");
                    },
                    true},
        FailureCase{"DigestMismatch",
                    [](auto& site, const std::string& body) { site.Serve("/bad.dat", body + "tampered"); }, true},
        FailureCase{"ClosedMidBody",
                    [](auto& site, const std::string& body) { site.ServeCut("/bad.dat", body, body.size() / 2); },
                    false},
        FailureCase{"SilentServer",
                    [](auto& site, const std::string& body) {
                        // Four seconds is longer than the fixture's receive time-out of 2000 ms,
                        // so the worker's read gives up first.
                        site.ServeStall("/bad.dat", body, 100, std::chrono::seconds(4));
                    },
                    false},
        FailureCase{"MissingDownloadFolder", [](auto&, const std::string&) {}, false, "missing/deeper"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// A package that arrives whole but cannot be unpacked is not installed: the installed one stays
// with its record, the other items are installed, one box names the package after the
// installation and the lobby is started again. The next run fetches the package again.
TEST_F(UpdateRunTest, APackageThatCannotBeUnpackedIsReportedAfterTheInstallation) {
    StartLobby();
    WriteSettings();
    m_folder.Write("maps/old.map", "old");
    // The record of the installed package. It must keep this value when unpacking fails, or the
    // next run could take the new package for installed.
    m_folder.Write("verinfo.ini", "[Version]\nmaps=00000000000000000000000000000001\n");
    const std::string archive = m_folder.Path() + "maps.zip";
    // The second entry points out of the target folder, which makes the package fail. The first is
    // a proper one, and maps/a.map must still be missing afterwards: nothing stays half unpacked.
    ziptest::WriteArchive(archive, {ziptest::FileEntry("a.map", "a"), ziptest::FileEntry("../escape.map", "x")});
    const std::string package = m_folder.Read("maps.zip");
    // The archive was built here only to get its bytes; without this, maps.zip would already lie
    // in the program folder before the run.
    std::filesystem::remove(archive);
    const std::string other = Bytes(3000, 'o');
    Publish({{"maps.zip", package}, {"other.dat", other}});

    std::string message;
    int boxes = 0;
    RunUpdater([&](ui::Hwnd) {
        auto box = WaitForWindow("MessageBox");
        if (!box) return;
        ++boxes;
        if (ui::Hwnd local = ui::FindTopWindow("MessageBox"))
            message = Utf8(ui::GetCaption(ui::GetDlgItem(local, ui::IDC_MESSAGE_TEXT)));
        ipc::SendWindowMessage(*box, ipc::Message{ui::WM_COMMAND, ui::IDOK, 0});
    });

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(message.rfind("更新maps.zip文件失败，请到", 0), 0u) << message;
    EXPECT_EQ(m_folder.Read("maps/old.map"), "old");
    EXPECT_FALSE(m_folder.Exists("maps/a.map"));
    EXPECT_FALSE(m_folder.Exists("escape.map"));
    EXPECT_EQ(fs::ReadIniString("Version", "maps", "", m_folder.Path() + "verinfo.ini"),
              "00000000000000000000000000000001");
    EXPECT_EQ(m_folder.Read("other.dat"), other);
    EXPECT_NE(m_folder.Read("Quillarn.log").find("package maps.zip not installed"), std::string::npos);
    EXPECT_EQ(RestartLog(), "-noupdate\n");
}

TEST_F(UpdateRunTest, CancelDuringATransferKeepsThePartialFileAndInstallsNothing) {
    StartLobby();
    WriteSettings();
    const std::string body = Bytes(400000, 'c');
    Publish({{"slow.dat", body}});
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    m_site.Route("/slow.dat", [body, cancelled](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [body, cancelled](size_t offset, size_t, httplib::DataSink& sink) {
                                          // The body goes out in 49 blocks, the last of 6784
                                          // bytes, with 20 ms after each, so it takes about a
                                          // second. Cancel comes some 200 ms after the dialog is
                                          // found, with part of the body received. Once cancelled
                                          // is set, the pauses stop and the handler finishes
                                          // quickly.
                                          const size_t n = std::min<size_t>(8192, body.size() - offset);
                                          sink.write(body.data() + offset, n);
                                          if (!*cancelled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                          return true;
                                      });
    });
    RunUpdater([&](ui::Hwnd) {
        auto dialog = WaitForWindow("Dialog");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (dialog) ipc::SendWindowMessage(*dialog, ipc::Message{ui::WM_COMMAND, ui::IDCANCEL, 0});
        *cancelled = true;
    });
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateCancelled);
    // The part received stays in Update after a cancel. It must be a true beginning of the body,
    // neither empty nor complete.
    const std::string partial = m_folder.Read("Update/slow.dat");
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), body.size());
    EXPECT_EQ(partial, body.substr(0, partial.size()));
    EXPECT_FALSE(m_folder.Exists("slow.dat"));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

TEST_F(UpdateRunTest, CancelAfterAFailureWasReportedDestroysTheWindow) {
    StartLobby();
    WriteSettings();
    Publish({{"bad.dat", Bytes(9000, 'b')}});
    m_site.Serve("/bad.dat", "short");
    // The box is left unanswered and Cancel goes to the dialog instead. The state stays failed and
    // does not turn into cancelled.
    RunUpdater([&](ui::Hwnd) {
        if (!WaitForWindow("MessageBox")) return;
        if (auto dialog = ipc::FindTopWindow("Dialog"))
            ipc::SendWindowMessage(*dialog, ipc::Message{ui::WM_COMMAND, ui::IDCANCEL, 0});
    });
    EXPECT_EQ(m_finalState, CUpdateDlg::kStateFailed);
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

TEST_F(UpdateRunTest, CloseWhileTheWorkerIsBlockedInAReadEndsTheProgram) {
    m_context.sessionOptions.receiveTimeoutMs = 600000;  // only the close may end the read
    StartLobby();
    WriteSettings();
    const std::string body = Bytes(50000, 's');
    Publish({{"stuck.dat", body}});
    // Shared with the server's thread, which may outlive this test body.
    auto release = std::make_shared<std::atomic<bool>>(false);
    // The first block gets through, then the handler holds the rest until release is set, which
    // happens only after RunUpdater has returned. The server therefore cannot end the worker's
    // read: if closing the window did not break it off, the run would wait for the ten-minute
    // time-out.
    m_site.Route("/stuck.dat", [body, release](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(body.size(), "application/octet-stream",
                                      [body, release](size_t offset, size_t, httplib::DataSink& sink) {
                                          if (offset == 0) {
                                              sink.write(body.data(), 8192);
                                              return true;
                                          }
                                          while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                          return false;
                                      });
    });
    RunUpdater([&](ui::Hwnd) {
        auto dialog = WaitForWindow("Dialog");
        // Gives the worker time to take the first block and block in the next read before the
        // window is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (dialog) ipc::SendWindowMessage(*dialog, ipc::Message{ui::WM_CLOSE, 0, 0});
    });
    *release = true;
    EXPECT_FALSE(m_folder.Exists("stuck.dat"));
    EXPECT_FALSE(m_folder.Exists("restarted.log"));
}

}  // namespace
