#pragma once
// The update window and the one state object of an update run: the queue, the
// settings, the HTTP session, the worker thread and the skinned controls.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Dc.h"
#include "platform/gfx/Icon.h"
#include "platform/net/Session.h"
#include "platform/thread/Event.h"
#include "platform/thread/Mutex.h"
#include "platform/ui/Dialog.h"
#include "updater/AppContext.h"
#include "updater/DigestCache.h"
#include "updater/ProgressMailbox.h"
#include "updater/RunLog.h"
#include "updater/UpdateItem.h"
#include "updater/ui/CSkinButton.h"
#include "updater/ui/CSkinProgressCtrl.h"
#include "updater/ui/CSkinStatic.h"
#include "updater/ui/UpdaterTemplates.h"

class ManifestTrust;
struct ManifestRoot;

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

    // Queue: the item's place is worked out from its local name (the manifest check queues
    // through QueueItem with the place it worked out when it read the item).
    bool AddItem(const char* name, const std::string& key, const char* localName = nullptr);
    int CheckManifest(const std::string& url);

    // Worker thread.
    static std::uint32_t UpdateThreadProc(void* param);
    int DownloadItem(UpdateItem* item);
    int InstallUpdates() QUILLARN_REQUIRES(m_csQueue);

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
    // The manifest's trust checks (only when the settings name public keys).
    net::HttpResponse FetchManifestPart(const std::string& url);
    bool IsSignedByTrustedKey(const ManifestTrust& trust, const std::string& url, const std::string& body);
    bool IsFresh(const ManifestTrust& trust, const ManifestRoot& root);

    // The queue's record of an item whose place is already worked out.
    bool QueueItem(const char* name, const char* localName, const std::string& key, ItemPlace place);
    std::string OwnProgramName() const;

    // One attempt at an item's bytes, continuing what an earlier run kept when it may (DownloadItem.cpp).
    enum class FetchOutcome { verified, cancelled, continuedButWrong };
    FetchOutcome FetchItem(UpdateItem& item, bool mayContinue);
    std::unique_ptr<net::HttpFile> OpenItem(const std::string& address, const UpdateItem& item,
                                            const std::string& localPath, std::uint64_t& keptLength);

    int ReportDownloadFailure(const std::string& detail);
    // After an installation in which packages could not be installed: one box naming them.
    void ReportInstallFailure(const std::vector<std::string>& packageNames);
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
    thread::Mutex m_csQueue;
    // Filled by the check on the window's thread, then worked through by the worker.
    std::vector<std::unique_ptr<UpdateItem>> m_items QUILLARN_GUARDED_BY(m_csQueue);
    std::thread m_hThread;
    thread::Event m_hEvents[2];
    std::atomic<std::int32_t> m_nState{0};
    std::atomic<std::int32_t> m_bAbort{0};
    std::string m_strSiteUrl;
    std::string m_strTempDir;
    std::string m_strInstallDir;
    std::unique_ptr<net::Session> m_pSession;
    std::uint32_t m_nDownloaded = 0;

private:
    const AppContext& m_context;
    ProgressMailbox m_progress;
    std::string m_strAgent;        // the program's name, sent with every request
    std::string m_strExtraCaFile;  // [Security] CaFile, as a full path; empty when not set
    // The check's digests of installed files, made at the first plain item it looks at.
    std::unique_ptr<DigestCache> m_pDigests;
    // Worker: what the downloads verified, recorded by the installation.
    std::vector<VerifiedDownload> m_verified;
    void NoteVerified(const UpdateItem& item, const std::string& localPath);
    void RecordInstalledDigests() QUILLARN_REQUIRES(m_csQueue);

protected:
    RunLog m_log;
};
