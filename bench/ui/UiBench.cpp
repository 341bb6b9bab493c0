// Cost of the update window's work during a download: one look at the waiting figures
// (two label texts, two bar positions) through to the presented frame, and the UI
// thread's share of a core, the frame rate and the block rate while a worker reports
// blocks the way the download does.
#include <benchmark/benchmark.h>

#include <time.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/ui/Frame.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowApi.h"
#include "tests/support/PrivateWindowRegistry.h"
#include "updater/window/CUpdateDlg.h"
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
        ui::SetFrameTimer(m_hWnd, kProgressTimer);
        return true;
    }
    // What the worker does after writing a block.
    void ReportBlock(uint32_t runBytes, uint32_t fileBytes) {
        m_nFileSize = 256u << 20;
        ReportDownloadStatus(kStateBlockWritten, "big.zip", runBytes, fileBytes);
    }
    void ApplyNow() { ApplyPendingProgress(); }
};

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

struct Window {
    Window() {
        static bool prepared = [] {
            testsupport::UsePrivateWindowRegistry("quillarn-ui-bench");
            RegisterUpdaterResources();
            RegisterUpdaterTemplates();
            return true;
        }();
        (void)prepared;
        dlg = std::make_unique<BenchUpdateDlg>();
        dlg->Create(CUpdateDlg::IDD);
        ui::SetMainWindow(0);
        ui::SendWindowMessage(dlg->m_progressFile.m_hWnd, ui::PBM_SETRANGE32, 0, 262144);
        ui::SendWindowMessage(dlg->m_progressTotal.m_hWnd, ui::PBM_SETRANGE32, 0, 262144);
        ui::PumpPendingMessages();
    }
    ~Window() {
        dlg->DestroyWindow();
        ui::PumpPendingMessages();
    }
    std::unique_ptr<BenchUpdateDlg> dlg;
};

// One look at new figures (what the window's timer does once per frame while blocks
// arrive), then everything it causes up to the presented frame.
void BM_FiguresToPresentedFrame(benchmark::State& state) {
    Window w;
    uint32_t bytes = 0;
    uint64_t framesBefore = ui::GetPresentedFrameCount(w.dlg->m_hWnd);
    for (auto _ : state) {
        bytes = (bytes + 8192) % (256u << 20);
        w.dlg->ReportBlock(bytes, bytes);
        w.dlg->ApplyNow();
        ui::PumpPendingMessages();
    }
    state.counters["frames"] = double(ui::GetPresentedFrameCount(w.dlg->m_hWnd) - framesBefore);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FiguresToPresentedFrame)->Unit(benchmark::kMicrosecond);

// A worker reports 256 MiB in 8 KiB blocks at `MiB/s` (the argument) while the UI thread
// runs its loop: the UI thread's share of one core, frames and blocks per second.
void BM_DownloadStreamAtRate(benchmark::State& state) {
    Window w;
    const double mibPerSecond = double(state.range(0));
    const uint32_t blocks = 32768;
    double uiCpu = 0, seconds = 0, frames = 0;
    for (auto _ : state) {
        const uint64_t framesBefore = ui::GetPresentedFrameCount(w.dlg->m_hWnd);
        std::atomic<bool> done{false};
        const auto start = std::chrono::steady_clock::now();
        const double cpuBefore = ThreadCpuSeconds();
        std::thread worker([&] {
            const double secondsPerBlock = 8192.0 / (mibPerSecond * 1024 * 1024);
            for (uint32_t i = 1; i <= blocks; ++i) {
                const auto due = start + std::chrono::duration<double>(i * secondsPerBlock);
                while (std::chrono::steady_clock::now() < due) {}
                w.dlg->ReportBlock(i * 8192, i * 8192);
            }
            done = true;
            ui::PostWindowMessage(w.dlg->m_hWnd, ui::WM_NULL, 0, 0);
        });
        while (!done) ui::PumpMessagesOnce();
        worker.join();
        uiCpu += ThreadCpuSeconds() - cpuBefore;
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        frames += double(ui::GetPresentedFrameCount(w.dlg->m_hWnd) - framesBefore);
    }
    state.counters["ui_core_percent"] = 100.0 * uiCpu / seconds;
    state.counters["frames_per_s"] = frames / seconds;
    state.counters["blocks_per_s"] = double(blocks) * double(state.iterations()) / seconds;
}
BENCHMARK(BM_DownloadStreamAtRate)->Arg(500)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
