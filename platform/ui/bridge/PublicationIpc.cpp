#include <exception>

#include "platform/ipc/WindowRegistration.h"
#include "platform/ui/TopLevelPublication.h"
#include "platform/ui/WindowApi.h"

namespace ui {

namespace {

class IpcPublication : public TopLevelPublication {
public:
    IpcPublication(Hwnd hwnd, const std::string& className, const std::string& titleUtf8)
        : m_registration(className, titleUtf8, [hwnd](const ipc::Message& m) -> int64_t {
              if (!AcceptsRemoteMessage(m.msg)) return 0;
              // Delivered on the window's thread as if sent; 0 once the window is gone.
              return int64_t(ui::SendWindowMessage(hwnd, m.msg, WParam(m.wParam), LParam(m.lParam)));
          }) {}

    void SetTitle(const std::string& titleUtf8) override { m_registration.SetTitle(titleUtf8); }
    void SetVisible(bool visible) override { m_registration.SetVisible(visible); }

private:
    ipc::WindowRegistration m_registration;
};

}  // namespace

std::unique_ptr<TopLevelPublication> TopLevelPublication::Publish(Hwnd hwnd, const std::string& className,
                                                                  const std::string& titleUtf8) {
    try {
        return std::make_unique<IpcPublication>(hwnd, className, titleUtf8);
    } catch (const std::exception&) {
        return nullptr;  // an unsafe or unusable registry folder: the window stays private
    }
}

}  // namespace ui
