#pragma once
// Internal to the window system: publishes a top-level window in the local window
// registry so other processes (the window tool, the lobby) can find it and send it
// messages. The build picks the implementation: the ipc piece, or none.
#include <memory>
#include <string>

#include "platform/ui/Types.h"

namespace ui {

class TopLevelPublication {
public:
    // Null when the window cannot be published (the window works on unpublished).
    static std::unique_ptr<TopLevelPublication> Publish(Hwnd hwnd, const std::string& className,
                                                        const std::string& titleUtf8);
    virtual ~TopLevelPublication() = default;
    virtual void SetTitle(const std::string& titleUtf8) = 0;
    virtual void SetVisible(bool visible) = 0;

    // Messages from other processes carry plain numbers only: a message whose
    // parameters this system reads as pointers is refused.
    static bool AcceptsRemoteMessage(uint32_t msg);

    // A destroyed window's publication may still be delivering the very message whose
    // handling destroyed the window; it waits for that delivery. So it is retired and
    // released by the thread's message loop once the current message is done.
    static void Retire(std::unique_ptr<TopLevelPublication> publication);
    static void ReleaseRetired();
};

}  // namespace ui
