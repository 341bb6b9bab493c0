#pragma once
#include <memory>

#include "updater/settings/AppContext.h"

class CUpdateDlg;

// The updater program: settings file beside the executable, the update window
// created hidden, the message loop, and an orderly end.
class CUpdateApp {
public:
    explicit CUpdateApp(AppContext context);
    ~CUpdateApp();

    bool InitInstance();
    int ExitInstance();
    // InitInstance, the message loop until the window is gone, ExitInstance.
    int Run();

    const AppContext& Context() const { return m_context; }

    std::unique_ptr<CUpdateDlg> m_pUpdateDlg;

private:
    AppContext m_context;
};
