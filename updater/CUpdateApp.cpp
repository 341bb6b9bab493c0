#include "updater/CUpdateApp.h"

#include "platform/ui/MessageLoop.h"
#include "updater/window/CUpdateDlg.h"
#include "updater/ui/UpdaterTemplates.h"
#include "updater/ui/res/UpdaterResources.h"

CUpdateApp::CUpdateApp(AppContext context) : m_context(std::move(context)) {}

CUpdateApp::~CUpdateApp() { ExitInstance(); }

bool CUpdateApp::InitInstance() {
    RegisterUpdaterResources();
    RegisterUpdaterTemplates();
    m_pUpdateDlg = std::make_unique<CUpdateDlg>(m_context);
    // Creation runs OnInitDialog: the lobby check, the manifest check and the
    // decision whether a run starts all happen before the loop runs.
    m_pUpdateDlg->Create(CUpdateDlg::IDD);
    return true;
}

int CUpdateApp::ExitInstance() {
    if (m_pUpdateDlg) {
        // The worker uses the window object until it returns.
        m_pUpdateDlg->StopWorker();
        m_pUpdateDlg.reset();
    }
    return 0;
}

int CUpdateApp::Run() {
    InitInstance();
    ui::RunMessageLoop();
    return ExitInstance();
}
