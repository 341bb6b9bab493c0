/*
 * Forwards each call to the RegistrationServer it owns; constructing one waits until the window
 * exists or throws RegistryError.
 */
#include "platform/ipc/WindowRegistration.h"

#include "platform/ipc/win32/RegistrationServer.h"

#include <utility>

namespace ipc {

WindowRegistration::WindowRegistration(std::string className, std::string titleUtf8, Handler handler)
    : m_server(std::make_unique<RegistrationServer>(std::move(className), std::move(titleUtf8), std::move(handler))) {}

// Defaulted here, where RegistrationServer is a complete type, as unique_ptr needs to delete it.
WindowRegistration::~WindowRegistration() = default;

void WindowRegistration::SetTitle(std::string titleUtf8) { m_server->SetTitle(std::move(titleUtf8)); }

void WindowRegistration::SetVisible(bool visible) { m_server->SetVisible(visible); }

std::string WindowRegistration::GetEndpoint() const { return m_server->Endpoint(); }

}  // namespace ipc
