// The update window's life: construction, start-up, the preparation of a run and the
// message map. Painting is in CUpdateDlgPainting.cpp, what the run reports in CUpdateDlgRun.cpp.
#include "updater/window/CUpdateDlg.h"

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/gfx/Resources.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ui/Messages.h"
#include "updater/run/UpdateRun.h"
#include "updater/settings/RunSettings.h"
#include "updater/shared/UpdaterTexts.h"
#include "updater/ui/TransparentChildren.h"
#include "updater/ui/UpdaterTemplates.h"

namespace {

constexpr int kIconResource = 128;
constexpr int kBackgroundResource = 131;
constexpr std::uint32_t WM_UPDATE_NOTIFY = ui::WM_USER + 102;  // 1126, to the lobby's window
constexpr const char* kLobbyWindowClass = "QVXOrrinvaleClass";

void TellLobby(const ipc::WindowInfo& lobby, bool runFollows) {
    // The lobby's answer carries no meaning for the updater.
    (void)ipc::SendWindowMessage(lobby, ipc::Message{WM_UPDATE_NOTIFY, runFollows ? 1u : 0u, 0});
}

}  // namespace

CUpdateDlg::CUpdateDlg(const AppContext& context) : m_csQueue(m_items.Lock()), m_context(context) {
    if (auto icon = gfx::LoadIconResource(kIconResource)) m_hIcon = std::move(*icon);
    if (auto background = gfx::LoadBitmapResource(kBackgroundResource)) m_bmpBackground = std::move(*background);
}

CUpdateDlg::~CUpdateDlg() {
    StopWorker();
    if (m_pMemDC) {
        m_pMemDC->SelectBitmap(m_pOldBitmap);
        m_pMemDC.reset();
        m_pMemBitmap.reset();
    }
    m_pRun.reset();
    m_pSession.reset();
    m_items.clear();
}

void CUpdateDlg::StopWorker() {
    if (!m_hThread.joinable()) return;
    m_bAbort.Raise();
    m_hEvents[1].Set();
    if (m_pSession) m_pSession->Abort();
    m_hThread.join();
}

bool CUpdateDlg::AddItem(const char* name, const std::string& key, const char* localName) {
    if (name == nullptr) return false;
    const char* local = localName ? localName : name;
    return m_items.Append(name, local, key, "", ItemPlace::Of(local, OwnProgramName()));
}

std::string CUpdateDlg::OwnProgramName() const { return fs::FindFileName(m_context.ExePath()); }

void CUpdateDlg::DoDataExchange() {
    m_progressFile.SubclassDlgItem(IDC_PROGRESS_FILE, this);
    m_progressTotal.SubclassDlgItem(IDC_PROGRESS_TOTAL, this);
    m_staticFile.SubclassDlgItem(IDC_STATIC_FILE, this);
    m_staticSize.SubclassDlgItem(IDC_STATIC_SIZE, this);
    m_btnCancel.SubclassDlgItem(ui::IDCANCEL, this);
}

bool CUpdateDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SendWindowMessage(ui::WM_SETICON, ui::ICON_BIG, reinterpret_cast<ui::LParam>(&m_hIcon));
    SendWindowMessage(ui::WM_SETICON, ui::ICON_SMALL, reinterpret_cast<ui::LParam>(&m_hIcon));
    ui::SetCaption(m_hWnd, UpdaterTexts::WindowTitle());

    const auto lobby = ipc::FindTopWindow(kLobbyWindowClass);
    if (!lobby) {
        ui::PostWindowMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
        return true;
    }

    ui::SetWindowPos(m_hWnd, 0, 0, 0, m_bmpBackground.Width(), m_bmpBackground.Height(),
                     ui::SWP_NOZORDER | ui::SWP_NOACTIVATE | ui::SWP_NOCOPYBITS | ui::SWP_NOMOVE);
    PrepareUpdate();

    // Removals alone are a run too: the lobby ends, so its files can go, and is started again.
    const int queued = CheckManifest(m_strSiteUrl + "update.xml");
    const std::size_t removals = queued >= 0 && m_pRun ? m_pRun->PendingRemovals() : 0;
    if (queued > 0 || removals > 0) {
        m_log.Printf("%d item(s) to update, %zu to remove; the lobby is told 1", queued, removals);
        TellLobby(*lobby, true);
        ui::SendWindowMessage(m_progressTotal.m_hWnd, ui::PBM_SETRANGE32, 0, ui::LParam(m_nTotalSize >> 10));
        const std::uint32_t frameChange = ui::SWP_NOSIZE | ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED;
        ui::SetWindowPos(m_progressFile.m_hWnd, 0, 0, 0, 0, 0, frameChange);
        ui::SetWindowPos(m_progressTotal.m_hWnd, 0, 0, 0, 0, 0, frameChange);
        ui::ShowWindow(m_hWnd, ui::SW_SHOW);
        ui::UpdateWindow(m_hWnd);
        ui::SetFrameTimer(m_hWnd, kProgressTimer);
        m_hEvents[0].Set();
        return true;
    }

    m_log.Write("nothing to update; the lobby is told 0");
    TellLobby(*lobby, false);
    ui::PostWindowMessage(m_hWnd, ui::WM_CLOSE, 0, 0);
    return true;
}

bool CUpdateDlg::PrepareUpdate() {
    ui::SendWindowMessage(m_progressFile.m_hWnd, ui::PBM_SETPOS, 0, 0);
    ui::SendWindowMessage(m_progressTotal.m_hWnd, ui::PBM_SETPOS, 0, 0);
    m_nTotalSize = 0;

    RunSettings settings = RunSettings::Read(m_context);
    m_strAppDir = settings.appDir;
    m_strSiteUrl = settings.siteUrl;
    m_log.Open(settings.LogPath());
    m_log.Printf("run started; site %s", m_strSiteUrl.c_str());
    for (std::size_t i = 1; i < settings.siteUrls.size(); ++i) m_log.Printf("mirror %s", settings.siteUrls[i].c_str());
    m_strInstallDir = settings.installDir;
    m_strTempDir = settings.tempDir;

    m_pSession = std::make_unique<net::Session>(settings.agent, settings.sessionOptions);
    m_runView = RunView();
    m_pRun = std::make_unique<UpdateRun>(std::move(settings), m_items, m_pSession.get(), m_bAbort, m_runView, m_log);
    m_hEvents[0].Reset();
    m_hEvents[1].Reset();
    m_hThread = std::thread(&CUpdateDlg::UpdateThreadProc, this);
    return true;
}

void CUpdateDlg::OnOK() {
    // Enter must not end the window: only Cancel and Close do.
}

ui::LResult CUpdateDlg::WindowProc(std::uint32_t message, ui::WParam wParam, ui::LParam lParam) {
    switch (message) {
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    case ui::WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<gfx::Dc*>(wParam)) ? 1 : 0;
    case ui::WM_SIZE:
        OnSize(std::uint32_t(wParam), int(lParam & 0xFFFF), int((lParam >> 16) & 0xFFFF));
        return 0;
    case ui::WM_QUERYDRAGICON:
        return OnQueryDragIcon();
    case ui::WM_CLOSE:
        OnClose();
        return 0;
    case WM_APPLYPROGRESS:
        ApplyPendingProgress();
        return 1;
    case ui::WM_TIMER:
        if (wParam == kProgressTimer) {
            ApplyPendingProgress();
            return 0;
        }
        break;
    case WM_DRAWCHILDBKGND:
        return OnDrawChildBkgnd(wParam, lParam);
    case ui::WM_COMMAND:
        if ((wParam & 0xFFFF) == ui::IDCANCEL && ((wParam >> 16) & 0xFFFF) == 0) {
            OnBnClickedCancel();
            return 0;
        }
        break;
    default:
        break;
    }
    return ui::Dialog::WindowProc(message, wParam, lParam);
}
