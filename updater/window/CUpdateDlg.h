#pragma once
// The update window: the view of an update run. It starts the run (the lobby check, the
// settings, the check, the worker thread), shows what the run reports once per frame, tells the
// user about a failure and closes when the run ends. The run itself (updater/run) knows no window;
// the entry points below that are the run's work are thin calls into it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Dc.h"
#include "platform/gfx/Icon.h"
#include "platform/net/Session.h"
#include "platform/thread/Event.h"
#include "platform/thread/Mutex.h"
#include "platform/ui/Dialog.h"
#include "updater/item/UpdateQueue.h"
#include "updater/run/RunObserver.h"
#include "updater/settings/AppContext.h"
#include "updater/shared/AbortSignal.h"
#include "updater/shared/RunLog.h"
#include "updater/window/ProgressMailbox.h"
#include "updater/ui/CSkinButton.h"
#include "updater/ui/CSkinProgressCtrl.h"
#include "updater/ui/CSkinStatic.h"
#include "updater/ui/UpdaterTemplates.h"

class UpdateRun;

class CUpdateDlg : public ui::Dialog {
public:
    enum { IDD = IDD_UPDATE_DIALOG };

    // Values of m_nState.
    enum RunState : std::int32_t {
        kStateIdle = 0,
        kStateOpening = 1,
        kStateFirstBlock = 3,
        kStateBlockWritten = 4,
        kStateReceived = 5,
        kStateCancelled = 7,
        kStateFailed = 32
    };

    explicit CUpdateDlg(const AppContext& context);
    ~CUpdateDlg() override;

    // Queue: the item's place is worked out from its local name.
    bool AddItem(const char* name, const std::string& key, const char* localName = nullptr);
    // The run's check (after PrepareUpdate): queued entries, or -1.
    int CheckManifest(const std::string& url);

    // Worker thread: waits for the start or the quit event, then the run.
    static std::uint32_t UpdateThreadProc(void* param);
    // One item's fetch: 0 verified, 1 failed (the user was told), 2 cancelled, -1 not attempted.
    int DownloadItem(UpdateItem* item);
    int InstallUpdates();

    // Ends the worker before the object may be freed: raises the abort flag, signals the
    // quit event, cuts blocked network reads short and joins the thread.
    void StopWorker();

    // Handlers reachable from outside the message map (tests drive them directly too).
    void OnBnClickedCancel();
    void OnClose();

    ui::LResult WindowProc(std::uint32_t message, ui::WParam wParam, ui::LParam lParam) override;

protected:
    void DoDataExchange() override;
    bool OnInitDialog() override;
    void OnOK() override;
    bool PrepareUpdate();

    // Painting and the transparent-child service.
    void RebuildBackground();
    void OnPaint();
    bool OnEraseBkgnd(gfx::Dc* pDC);
    void OnSize(std::uint32_t nType, int cx, int cy);
    ui::LResult OnQueryDragIcon();
    ui::LResult OnDrawChildBkgnd(ui::WParam wParam, ui::LParam lParam);

    // The download's figures on their way to the window. WM_APPLYPROGRESS, sent by
    // the worker, asks the window to show the waiting figures now.
    static constexpr std::uint32_t WM_APPLYPROGRESS = 0x8000 + 1;  // WM_APP + 1, in-process only
    // The window looks for new figures once per frame while a run goes on (a frame timer,
    // just before the frame is painted).
    static constexpr std::uintptr_t kProgressTimer = 1;

    void ApplyPendingProgress();
    // Worker: returns once the window shows every figure left so far.
    void FlushProgress();
    void ReportDownloadStatus(int code, const char* name, std::uint32_t runCount, std::uint32_t fileCount);

private:
    // What the run reports, on the worker thread (CUpdateDlgRun.cpp).
    RunObserver RunView();
    void ShowItemStarted();
    void ShowBytesReceived(const UpdateItem& item, const RunProgress& progress);
    void ShowItemVerified();
    void ShowRunCancelled();
    void CloseWhenRunEnds();

    std::string OwnProgramName() const;
    int ReportDownloadFailure(const std::string& detail);
    // After an installation in which packages could not be installed: one box naming them.
    void ReportInstallFailure(const std::string& packageNames);
    std::string ErrorMsg() const;

public:
    // Members in their fixed order.
    gfx::Icon m_hIcon;
    CSkinProgressCtrl m_progressFile;
    CSkinProgressCtrl m_progressTotal;
    CSkinStatic m_staticFile;
    CSkinStatic m_staticSize;
    CSkinButton m_btnCancel;
    std::string m_strAppDir;
    std::uint32_t m_nFileSize = 0;
    std::uint32_t m_nTotalSize = 0;
    std::unique_ptr<gfx::Dc> m_pMemDC;
    gfx::Bitmap* m_pOldBitmap = nullptr;
    std::unique_ptr<gfx::Bitmap> m_pMemBitmap;
    gfx::Bitmap m_bmpBackground;
    // Filled by the check on the window's thread, then worked through by the run.
    UpdateQueue m_items;
    std::thread m_hThread;
    thread::Event m_hEvents[2];
    // The queue's own lock: held only while a record is read or appended.
    thread::Mutex& m_csQueue;
    std::atomic<std::int32_t> m_nState{0};
    // Raised by Cancel and Close; the run polls it.
    AbortSignal m_bAbort;
    std::string m_strSiteUrl;
    std::string m_strTempDir;
    std::string m_strInstallDir;
    std::unique_ptr<net::Session> m_pSession;
    std::uint32_t m_nDownloaded = 0;

private:
    const AppContext& m_context;
    ProgressMailbox m_progress;

protected:
    RunLog m_log;

private:
    // Made by PrepareUpdate; ends before the members it uses (the worker is joined first).
    RunObserver m_runView;
    std::unique_ptr<UpdateRun> m_pRun;
};
