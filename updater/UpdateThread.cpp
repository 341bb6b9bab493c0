// The worker thread and the two ways the user stops a run: Cancel and Close.
#include <mutex>

#include "platform/ui/Messages.h"
#include "updater/CUpdateDlg.h"

std::uint32_t CUpdateDlg::UpdateThreadProc(void* param) {
    auto* dlg = static_cast<CUpdateDlg*>(param);
    thread::Event* const events[] = {&dlg->m_hEvents[0], &dlg->m_hEvents[1]};
    // The start event wins when both are signalled; the quit event only counts
    // while the run has not started.
    if (thread::WaitForAny(events) != 0) return 0;

    for (std::size_t i = 0;; ++i) {
        int result;
        {
            thread::MutexLock lock(dlg->m_csQueue);
            if (i >= dlg->m_items.size()) break;
            result = dlg->DownloadItem(dlg->m_items[i].get());
        }
        if (result != 0) return 0;
    }
    thread::MutexLock lock(dlg->m_csQueue);
    dlg->InstallUpdates();
    return 0;
}

void CUpdateDlg::OnBnClickedCancel() {
    if (m_nState == kStateFailed) {
        ui::DestroyWindow(m_hWnd);
        return;
    }
    m_bAbort = 1;
    m_hEvents[1].Set();
    m_btnCancel.EnableWindow(false);
}

void CUpdateDlg::OnClose() { ui::DestroyWindow(m_hWnd); }
