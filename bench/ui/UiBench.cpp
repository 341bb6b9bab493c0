// Cost of the update window's work during a download: one block's worth of updates
// (two label texts, two bar positions) through to the presented frame, and the frame
// rate while a worker streams updates the way the download does.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>
#include <unistd.h>

#include "platform/text/Text.h"
#include "platform/ui/Frame.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowApi.h"
#include "updater/CUpdateDlg.h"
#include "updater/ui/UpdaterTemplates.h"
#include "updater/ui/res/UpdaterResources.h"

namespace {

AppContext& Context() {
    static AppContext context("/nonexistent/quillarn-bench/Quillarn", "/nonexistent/quillarn-bench/Quillarn.INI");
    return context;
}

// The window as a run shows it, without the lobby and manifest steps.
class BenchUpdateDlg : public CUpdateDlg {
public:
    BenchUpdateDlg() : CUpdateDlg(Context()) {}
    bool OnInitDialog() override {
        ui::Dialog::OnInitDialog();
        SetWindowPos(0, 0, 0, m_bmpBackground.Width(), m_bmpBackground.Height(),
                     ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_NOMOVE);
        const uint32_t frameChange = ui::SWP_NOSIZE | ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED;
        ui::SetWindowPos(m_progressFile.m_hWnd, 0, 0, 0, 0, 0, frameChange);
        ui::SetWindowPos(m_progressTotal.m_hWnd, 0, 0, 0, 0, 0, frameChange);
        ShowWindow(ui::SW_SHOW);
        UpdateWindow();
        return true;
    }
};

struct Window {
    Window() {
        static bool prepared = [] {
            setenv("QUILLARN_HEADLESS", "1", 1);
            auto dir = std::filesystem::temp_directory_path() / ("quillarn-ui-bench-" + std::to_string(getpid()));
            std::filesystem::create_directories(dir);
            std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
            setenv("QUILLARN_WINDOW_DIR", dir.c_str(), 1);
            RegisterUpdaterResources();
            RegisterUpdaterTemplates();
            return true;
        }();
        (void)prepared;
        dlg = std::make_unique<BenchUpdateDlg>();
        dlg->Create(CUpdateDlg::IDD);
        ui::SetMainWindow(0);
        ui::SendMessage(dlg->m_progressFile.m_hWnd, ui::PBM_SETRANGE32, 0, 262144);
        ui::SendMessage(dlg->m_progressTotal.m_hWnd, ui::PBM_SETRANGE32, 0, 262144);
        ui::PumpPendingMessages();
    }
    ~Window() {
        dlg->DestroyWindow();
        ui::PumpPendingMessages();
    }
    // What the download sends after one block.
    void SendBlockUpdates(uint32_t kb) const {
        dlg->m_staticFile.SetWindowText(text::Format("\xD5\xFD\xD4\xDA\xCF\xC2\xD4\xD8 %s ", "big.zip"));
        dlg->m_staticSize.SetWindowText(
            text::Format("\xB4\xF3\xD0\xA1 %d KB  \xD2\xD1\xCF\xC2\xD4\xD8 %d KB", 262144, int(kb)));
        ui::SendMessage(dlg->m_progressFile.m_hWnd, ui::PBM_SETPOS, kb, 0);
        ui::SendMessage(dlg->m_progressTotal.m_hWnd, ui::PBM_SETPOS, kb, 0);
    }
    std::unique_ptr<BenchUpdateDlg> dlg;
};

// One block's updates, then everything they cause up to the presented frame.
void BM_BlockUpdateToPresentedFrame(benchmark::State& state) {
    Window w;
    uint32_t kb = 0;
    uint64_t framesBefore = ui::GetPresentedFrameCount(w.dlg->m_hWnd);
    for (auto _ : state) {
        kb = (kb + 8) % 262144;
        w.SendBlockUpdates(kb);
        ui::PumpPendingMessages();
    }
    state.counters["frames"] = double(ui::GetPresentedFrameCount(w.dlg->m_hWnd) - framesBefore);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BlockUpdateToPresentedFrame)->Unit(benchmark::kMicrosecond);

// A worker sends every block's updates synchronously (as the download does, 8 KB per
// block) while the UI thread runs its loop: blocks per second and frames per second.
void BM_StreamOfUpdatesFromAWorker(benchmark::State& state) {
    Window w;
    const uint32_t blocks = uint32_t(state.range(0));
    double totalFrames = 0, totalSeconds = 0, totalBlocks = 0;
    for (auto _ : state) {
        uint64_t framesBefore = ui::GetPresentedFrameCount(w.dlg->m_hWnd);
        std::atomic<bool> done{false};
        auto start = std::chrono::steady_clock::now();
        std::thread worker([&] {
            for (uint32_t i = 0; i < blocks; ++i) w.SendBlockUpdates(i % 262144);
            done = true;
            ui::PostMessage(w.dlg->m_hWnd, ui::WM_NULL, 0, 0);
        });
        while (!done) ui::PumpMessagesOnce();
        worker.join();
        ui::PumpPendingMessages();
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        totalFrames += double(ui::GetPresentedFrameCount(w.dlg->m_hWnd) - framesBefore);
        totalBlocks += blocks;
    }
    state.counters["frames_per_s"] = totalFrames / totalSeconds;
    state.counters["blocks_per_s"] = totalBlocks / totalSeconds;
    state.counters["MiB_per_s_at_8KiB_blocks"] = totalBlocks * 8192.0 / (1024.0 * 1024.0) / totalSeconds;
}
BENCHMARK(BM_StreamOfUpdatesFromAWorker)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
