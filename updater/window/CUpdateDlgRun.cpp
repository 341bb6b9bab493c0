// The window's side of a run: the worker thread, the entry points that hand their work to the
// run, what the run reports turned into the window's figures, box and close, and the two ways
// the user stops a run: Cancel and Close.
#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/text/Text.h"
#include "platform/ui/Messages.h"
#include "updater/run/UpdateRun.h"
#include "updater/shared/UpdaterTexts.h"
#include "updater/window/CUpdateDlg.h"

std::uint32_t CUpdateDlg::UpdateThreadProc(void* param) {
    auto* dlg = static_cast<CUpdateDlg*>(param);
    thread::Event* const events[] = {&dlg->m_hEvents[0], &dlg->m_hEvents[1]};
    // The start event wins when both are signalled; the quit event only counts
    // while the run has not started.
    if (thread::WaitForAny(events) != 0) return 0;
    if (dlg->m_pRun) dlg->m_pRun->Run();
    return 0;
}

int CUpdateDlg::CheckManifest(const std::string& url) {
    if (!m_pRun) return -1;
    const int result = m_pRun->Check(url);
    m_nTotalSize = m_pRun->QueuedSize();
    return result;
}

int CUpdateDlg::DownloadItem(UpdateItem* item) {
    if (item == nullptr || m_pSession == nullptr || !m_pRun) return -1;
    switch (m_pRun->Fetch(*item)) {
    case UpdateRun::FetchResult::verified:
        return 0;
    case UpdateRun::FetchResult::failed:
        return 1;
    case UpdateRun::FetchResult::cancelled:
        return 2;
    case UpdateRun::FetchResult::notAttempted:
        break;
    }
    return -1;
}

int CUpdateDlg::InstallUpdates() {
    if (m_pRun) m_pRun->Install();
    return 0;
}

void CUpdateDlg::OnBnClickedCancel() {
    if (m_nState == kStateFailed) {
        ui::DestroyWindow(m_hWnd);
        return;
    }
    m_bAbort.Raise();
    m_hEvents[1].Set();
    // Every transfer in flight stops at once, also one that waits for a byte or for a retry.
    if (m_pSession) m_pSession->Abort();
    m_btnCancel.EnableWindow(false);
}

void CUpdateDlg::OnClose() { ui::DestroyWindow(m_hWnd); }

RunObserver CUpdateDlg::RunView() {
    RunObserver view;
    view.itemStarted = [this](const UpdateItem&) { ShowItemStarted(); };
    view.bytesReceived = [this](const UpdateItem& item, const RunProgress& progress) {
        ShowBytesReceived(item, progress);
    };
    view.itemVerified = [this](const UpdateItem&) { ShowItemVerified(); };
    view.failed = [this](const UpdateItem&, const std::string& text) { ReportDownloadFailure(text); };
    view.installFailed = [this](const std::string& packageNames) { ReportInstallFailure(packageNames); };
    view.finished = [this] { CloseWhenRunEnds(); };
    view.cancelled = [this] { ShowRunCancelled(); };
    return view;
}

void CUpdateDlg::ShowItemStarted() { m_nState = kStateOpening; }

void CUpdateDlg::ShowBytesReceived(const UpdateItem& item, const RunProgress& progress) {
    if (m_nState == kStateOpening) {
        m_nState = kStateFirstBlock;
        ReportDownloadStatus(kStateFirstBlock, item.szName, progress.fileSize, 0);
    }
    // Without an announced length the file's size grows with what arrives.
    m_nFileSize = progress.fileSize;
    m_nDownloaded = progress.runReceived;
    m_nState = kStateBlockWritten;
    ReportDownloadStatus(kStateBlockWritten, item.szName, progress.runReceived, progress.fileReceived);
}

void CUpdateDlg::ShowItemVerified() {
    // The item's last figures are shown before the next item is asked for.
    FlushProgress();
    m_nState = kStateReceived;
    m_nFileSize = 0;
}

void CUpdateDlg::ShowRunCancelled() {
    FlushProgress();
    CloseWhenRunEnds();
    m_nState = kStateCancelled;
}

void CUpdateDlg::CloseWhenRunEnds() { ui::SendWindowMessage(m_hWnd, ui::WM_CLOSE, 0, 0); }

int CUpdateDlg::ReportDownloadFailure(const std::string& detail) {
    m_nState = kStateFailed;
    // The platform's descriptions are cut where a 512-character buffer would cut them.
    const std::string shownDetail = text::TruncateCp936(detail, 511);
    const std::string message =
        text::Format(UpdaterTexts::FailureFormat().c_str(), shownDetail.c_str(), ErrorMsg().c_str());
    // Once the window is gone the program is ending: there is nobody left to tell.
    const ui::Hwnd owner = m_hWnd;
    if (owner != 0)
        ui::ShowMessageBox(owner, message, UpdaterTexts::MessageCaption(), ui::MB_ICONINFORMATION | ui::MB_OK);
    ui::SendWindowMessage(owner, ui::WM_CLOSE, 0, 0);
    return 1;
}

void CUpdateDlg::ReportInstallFailure(const std::string& packageNames) {
    const std::string shown = text::TruncateCp936(packageNames, 511);
    const std::string message = text::Format(UpdaterTexts::FailureFormat().c_str(), shown.c_str(), ErrorMsg().c_str());
    const ui::Hwnd owner = m_hWnd;
    if (owner != 0)
        ui::ShowMessageBox(owner, message, UpdaterTexts::MessageCaption(), ui::MB_ICONINFORMATION | ui::MB_OK);
}

std::string CUpdateDlg::ErrorMsg() const {
    return m_context.GetProfileString("messages", "ErrorMsg", UpdaterTexts::DefaultErrorMsg());
}

void CUpdateDlg::ReportDownloadStatus(int code, const char* name, std::uint32_t runCount, std::uint32_t fileCount) {
    if (code == kStateFirstBlock) {
        // The file bar's new range travels with the item's figures (the window applies it with
        // them), so the start of an item costs no wait for the window; the last item's final
        // figures were shown when it ended.
        m_nFileSize = runCount;
    } else if (code == kStateBlockWritten) {
        // Left for the window instead of sent: a synchronous hand-over per 8 KiB block
        // would cost the worker and the UI thread a thread switch each.
        DownloadProgress progress;
        const std::size_t length = std::min(std::strlen(name), sizeof progress.name - 1);
        std::memcpy(progress.name, name, length);
        progress.name[length] = '\0';
        progress.fileSize = m_nFileSize;
        progress.fileReceived = fileCount;
        progress.runReceived = runCount;
        m_progress.Publish(progress);
    }
}

void CUpdateDlg::FlushProgress() { ui::SendWindowMessage(m_hWnd, WM_APPLYPROGRESS, 0, 0); }

void CUpdateDlg::ApplyPendingProgress() {
    const std::optional<DownloadProgress> progress = m_progress.Take();
    if (!progress) return;
    // Without an announced length the file size grows with every block, and the bar's range with it.
    const auto fileRange = ui::LParam(progress->fileSize >> 10);
    if (m_progressFile.SendWindowMessage(ui::PBM_GETRANGE, 0, 0) != fileRange)
        m_progressFile.SendWindowMessage(ui::PBM_SETRANGE32, 0, fileRange);
    m_staticFile.SetCaption(text::Format(UpdaterTexts::DownloadingFormat().c_str(), progress->name));
    m_staticSize.SetCaption(text::Format(UpdaterTexts::SizeFormat().c_str(), int(progress->fileSize >> 10),
                                         int(progress->fileReceived >> 10)));
    m_progressFile.SendWindowMessage(ui::PBM_SETPOS, progress->fileReceived >> 10, 0);
    m_progressTotal.SendWindowMessage(ui::PBM_SETPOS, progress->runReceived >> 10, 0);
}
