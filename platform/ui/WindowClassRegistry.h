#pragma once
// Internal: window classes by name (letter case ignored). Every window gets its own
// behaviour object of its class when it is created; a name never registered gets the
// plain processing. A new control kind is one behaviour class and one line in the
// list of built-in classes (WindowClassRegistry.cpp), or a Register call.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/WindowBehaviour.h"

namespace ui {

class WindowClassRegistry {
public:
    using Factory = std::function<std::unique_ptr<WindowBehaviour>(WindowData&)>;

    // Any thread; a name registered again gets the new factory for windows made from then on.
    static void Register(const std::string& className, Factory factory);
    template <typename Behaviour>
    static void Register(const std::string& className) {
        Register(className, [](WindowData& window) { return std::make_unique<Behaviour>(window); });
    }

    static std::unique_ptr<WindowBehaviour> Create(const std::string& className, WindowData& window);
};

}  // namespace ui
