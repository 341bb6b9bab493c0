#pragma once
// Runs the updater in the test process against a test site and a stand-in lobby
// window: the test thread is the UI thread, the worker downloads from the site.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipc/WindowRegistration.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/Messages.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/Environment.h"
#include "tests/support/TestSite.h"
#include "tests/updater/UpdaterFixture.h"
#include "updater/CUpdateApp.h"

namespace testsupport {

class UpdateRunTest : public ::testing::Test {
protected:
    UpdateRunTest() { PrepareProgramFolder(); }
    // The same over HTTPS: the site serves with this certificate and key.
    UpdateRunTest(const std::string& certificatePem, const std::string& keyPem) : m_site(certificatePem, keyPem) {
        PrepareProgramFolder();
    }

    void PrepareProgramFolder() {
        m_windows = m_folder.Path() + "windows";
        std::filesystem::create_directories(m_windows);
        std::filesystem::permissions(m_windows, std::filesystem::perms::owner_all);
        SetEnvironment("QUILLARN_WINDOW_DIR", m_windows);
        SetEnvironment("QUILLARN_HEADLESS", "1");
        // A stand-in lobby program: proves the restart and its command line.
        m_folder.Write("Orrinvale", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/restarted.log\"\n");
        std::filesystem::permissions(m_folder.Path() + "Orrinvale", std::filesystem::perms::owner_all);
        m_context.sessionOptions.receiveTimeoutMs = 2000;
    }

    void StartLobby() {
        m_lobby =
            std::make_unique<ipc::WindowRegistration>("QVXOrrinvaleClass", "lobby", [this](const ipc::Message& m) {
                if (m.msg == 1126) {
                    std::lock_guard lock(m_mutex);
                    m_notifies.push_back(int(m.wParam));
                }
                return int64_t(0);
            });
    }

    void WriteSettings(const std::string& extra = "") {
        m_folder.WriteIni("[Download]\nsite1=" + m_site.BaseUrl() + "\n" + extra);
    }

    std::string Manifest(const std::vector<std::pair<std::string, std::string>>& items) {
        std::string xml = "<manifest><velmora>";
        for (const auto& [name, body] : items)
            xml += "<item name=\"" + name + "\" size=\"" + std::to_string(body.size()) + "\" key=\"" + DigestOf(body) +
                   "\"/>";
        return xml + "</velmora></manifest>";
    }

    // Serves the items and their manifest.
    void Publish(const std::vector<std::pair<std::string, std::string>>& items) {
        for (const auto& [name, body] : items) m_site.Serve("/" + name, body);
        m_site.Serve("/update.xml", Manifest(items), "text/xml");
    }

    // The whole program run: start-up, message loop, end. `duringRun` runs on its
    // own thread once the window exists.
    void RunUpdater(std::function<void(ui::Hwnd)> duringRun = {}) {
        CUpdateApp app(m_context);
        app.InitInstance();
        m_dialog = app.m_pUpdateDlg->m_hWnd.load();
        std::thread helper;
        if (duringRun) helper = std::thread([this, duringRun] { duringRun(m_dialog.load()); });
        ui::RunMessageLoop();
        app.m_pUpdateDlg->StopWorker();
        m_finalState = app.m_pUpdateDlg->m_nState;
        app.ExitInstance();
        if (helper.joinable()) helper.join();
    }

    // Waits for a top-level window of the class to appear in the window registry.
    static std::optional<ipc::WindowInfo> WaitForWindow(const char* className, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (auto info = ipc::FindTopWindow(className)) return info;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }

    // The stand-in lobby runs after the updater handed it over; wait for its line.
    std::string RestartLog(int timeoutMs = 10000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end && m_folder.Read("restarted.log").empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_folder.Read("restarted.log");
    }

    std::vector<int> Notifies() {
        std::lock_guard lock(m_mutex);
        return m_notifies;
    }

    ProgramFolder m_folder;
    TestSite m_site;
    AppContext m_context = m_folder.Context();
    std::string m_windows;
    std::unique_ptr<ipc::WindowRegistration> m_lobby;
    std::atomic<ui::Hwnd> m_dialog{0};
    std::int32_t m_finalState = -1;
    std::mutex m_mutex;
    std::vector<int> m_notifies;
};

}  // namespace testsupport
