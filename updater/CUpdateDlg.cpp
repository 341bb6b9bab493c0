// The update window's life: construction, start-up, the preparation of a run and
// the queue. Painting lives in updater/ui, the run itself in the files named after it.
#include "updater/CUpdateDlg.h"

#include <cstring>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/gfx/Resources.h"
#include "platform/ipc/WindowRegistry.h"
#include "platform/ui/Messages.h"
#include "updater/SiteUrl.h"
#include "updater/UpdaterTexts.h"
#include "updater/ui/TransparentChildren.h"
#include "updater/ui/UpdaterTemplates.h"

namespace {

constexpr int kIconResource = 128;
constexpr int kBackgroundResource = 131;
constexpr std::uint32_t WM_UPDATE_NOTIFY = ui::WM_USER + 102;  // 1126, to the lobby's window
constexpr const char* kLobbyWindowClass = "QVXOrrinvaleClass";

// strncpy writes no terminator when the name fills the field, so the last byte is set by hand.
void CopyName(char (&field)[UpdateItem::kNameSize], const char* name) {
    std::strncpy(field, name, UpdateItem::kNameSize - 1);
    field[UpdateItem::kNameSize - 1] = '\0';
}

// A relative CaFile setting is taken from the program folder.
std::string ExtraAuthorityFile(const std::string& setting, const std::string& appDir) {
    if (setting.empty()) return setting;
    // A leading separator or a drive prefix such as "C:" makes the setting absolute;
    // "certs/ca.pem" gets appDir, which ends in a separator, put in front.
    const bool absolute = fs::IsSeparator(setting.front()) || (setting.size() > 1 && setting[1] == ':');
    if (absolute) return setting;
    return appDir + setting;
}

void TellLobby(const ipc::WindowInfo& lobby, bool runFollows) {
    // The lobby's answer carries no meaning for the updater.
    (void)ipc::SendWindowMessage(lobby, ipc::Message{WM_UPDATE_NOTIFY, runFollows ? 1u : 0u, 0});
}

}  // namespace

CUpdateDlg::CUpdateDlg(const AppContext& context) : m_context(context) {
    if (auto icon = gfx::LoadIconResource(kIconResource)) m_hIcon = std::move(*icon);
    if (auto background = gfx::LoadBitmapResource(kBackgroundResource)) m_bmpBackground = std::move(*background);
}

// The worker runs on this object, so it is joined before any member goes. The old bitmap is
// selected back first, so that the memory DC no longer holds m_pMemBitmap when both are released.
CUpdateDlg::~CUpdateDlg() {
    StopWorker();
    if (m_pMemDC) {
        m_pMemDC->SelectBitmap(m_pOldBitmap);
        m_pMemDC.reset();
        m_pMemBitmap.reset();
    }
    m_pSession.reset();
    thread::MutexLock lock(m_csQueue);
    m_items.clear();
}

// May be called repeatedly: after the join the thread is not joinable and later calls return at
// once. The flag, the event and the session's abort must all come before the join, or it could
// wait for a worker that was never told to end.
void CUpdateDlg::StopWorker() {
    if (!m_hThread.joinable()) return;
    m_bAbort = 1;
    m_hEvents[1].Set();
    if (m_pSession) m_pSession->Abort();
    m_hThread.join();
}

// Without a localName the item keeps its site name. The place is worked out from the local name
// and this program's own file name.
bool CUpdateDlg::AddItem(const char* name, const std::string& key, const char* localName) {
    if (name == nullptr) return false;
    const char* local = localName ? localName : name;
    return QueueItem(name, local, key, ItemPlace::Of(local, OwnProgramName()));
}

// The longest name accepted has kNameSize - 1 characters, leaving room for the terminator. Neither
// pointer may be null here; AddItem checks its name before calling.
bool CUpdateDlg::QueueItem(const char* name, const char* localName, const std::string& key, ItemPlace place) {
    // A name the record cannot hold whole is refused: a cut name would name another file.
    if (std::strlen(name) >= UpdateItem::kNameSize || std::strlen(localName) >= UpdateItem::kNameSize) return false;

    // Held from reading the size to the push, so that nIndex matches the item's position in the
    // queue.
    thread::MutexLock lock(m_csQueue);
    auto item = std::make_unique<UpdateItem>();
    item->nIndex = std::int32_t(m_items.size());
    item->bDone = 0;
    CopyName(item->szName, name);
    CopyName(item->szLocalName, localName);
    item->strKey = key;
    item->place = std::move(place);
    m_items.push_back(std::move(item));
    return true;
}

std::string CUpdateDlg::OwnProgramName() const { return fs::FindFileName(m_context.ExePath()); }

void CUpdateDlg::DoDataExchange() {
    m_progressFile.SubclassDlgItem(IDC_PROGRESS_FILE, this);
    m_progressTotal.SubclassDlgItem(IDC_PROGRESS_TOTAL, this);
    m_staticFile.SubclassDlgItem(IDC_STATIC_FILE, this);
    m_staticSize.SubclassDlgItem(IDC_STATIC_SIZE, this);
    m_btnCancel.SubclassDlgItem(ui::IDCANCEL, this);
}

// Decides during creation whether a run follows. Without a lobby window it closes before any log,
// folder or worker is made; with an empty queue it tells the lobby 0 and closes; otherwise it
// tells 1, shows the window and signals the first event. WM_CLOSE is posted, not sent, so it is
// handled after this method has returned.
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
    // Must precede the manifest check, which needs the site address set here.
    PrepareUpdate();

    if (const int queued = CheckManifest(m_strSiteUrl + "update.xml"); queued > 0) {
        m_log.Printf("%d item(s) to update; the lobby is told 1", queued);
        TellLobby(*lobby, true);
        // The range is in KiB, so a total of 5242880 bytes gives 5120 and large totals still fit
        // the 32-bit range.
        ui::SendWindowMessage(m_progressTotal.m_hWnd, ui::PBM_SETRANGE32, 0, ui::LParam(m_nTotalSize >> 10));
        const std::uint32_t frameChange = ui::SWP_NOSIZE | ui::SWP_NOMOVE | ui::SWP_NOZORDER | ui::SWP_FRAMECHANGED;
        ui::SetWindowPos(m_progressFile.m_hWnd, 0, 0, 0, 0, 0, frameChange);
        ui::SetWindowPos(m_progressTotal.m_hWnd, 0, 0, 0, 0, 0, frameChange);
        ui::ShowWindow(m_hWnd, ui::SW_SHOW);
        ui::UpdateWindow(m_hWnd);
        ui::SetFrameTimer(m_hWnd, kProgressTimer);
        // Signalled last, when the queue, the total and the window are ready.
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

    // The trailing separator is needed because file and folder names are appended directly below.
    m_strAppDir = fs::WithTrailingSeparator(fs::RemoveFileSpec(m_context.ExePath()));
    m_strSiteUrl = SiteUrl::Normalize(m_context.GetProfileString("Download", "site1", UpdaterTexts::kDefaultSiteUrl));
    m_log.Open(fs::RenameExtension(m_context.ExePath(), ".log"));
    m_log.Printf("run started; site %s", m_strSiteUrl.c_str());
    m_strAgent = fs::RemoveExtension(fs::FindFileName(m_context.ExePath()));
    m_strExtraCaFile = ExtraAuthorityFile(m_context.GetProfileString("Security", "CaFile", ""), m_strAppDir);

    m_strInstallDir = m_strAppDir;
    m_strTempDir = m_strAppDir + m_context.GetProfileString("Setup", "TempDir", "Update");
    if (!fs::PathIsDirectory(m_strTempDir)) fs::CreateFolder(m_strTempDir);

    // Changed in a copy, so the context's own options stay as they were.
    net::SessionOptions sessionOptions = m_context.sessionOptions;
    sessionOptions.extraCaFile = m_strExtraCaFile;
    m_pSession = std::make_unique<net::Session>(m_strAgent, sessionOptions);
    // Session and events are ready before the thread starts, so it cannot meet a signal left from
    // earlier. A previous worker must have been joined by then: assigning to a joinable
    // std::thread ends the program.
    m_hEvents[0].Reset();
    m_hEvents[1].Reset();
    m_hThread = std::thread(&CUpdateDlg::UpdateThreadProc, this);
    return true;
}

void CUpdateDlg::OnOK() {
    // Enter must not end the window: only Cancel and Close do.
}

// Messages handled here return directly; the rest, including other timers and other commands,
// reach the base class through the break.
ui::LResult CUpdateDlg::WindowProc(std::uint32_t message, ui::WParam wParam, ui::LParam lParam) {
    switch (message) {
    case ui::WM_PAINT:
        OnPaint();
        return 0;
    case ui::WM_ERASEBKGND:
        return OnEraseBkgnd(reinterpret_cast<gfx::Dc*>(wParam)) ? 1 : 0;
    case ui::WM_SIZE:
        // Width is the low word and height the high word: 0x012C0190 means 400 by 300.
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
        // The low word is the control's id and the high word the notification code, where 0 is a
        // plain click.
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
