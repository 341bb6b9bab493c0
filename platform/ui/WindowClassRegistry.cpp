/*
 * Maps window class names to factories for their behaviour objects. TheClasses builds the table
 * with the built-in classes, Register adds to it or replaces an entry, and Create looks a name up
 * and falls back on the plain WindowBehaviour. One mutex guards the table.
 */
#include "platform/ui/WindowClassRegistry.h"

#include <map>
#include <mutex>

#include "platform/text/Text.h"
#include "platform/thread/Mutex.h"
#include "platform/ui/ButtonBehaviour.h"
#include "platform/ui/DialogBehaviour.h"
#include "platform/ui/MessageBoxBehaviour.h"
#include "platform/ui/ProgressBehaviour.h"
#include "platform/ui/StaticBehaviour.h"

namespace ui {

namespace {

struct NoCaseLess {
    // The map treats names as equal when neither sorts before the other, so "BUTTON" finds
    // "button".
    bool operator()(const std::string& a, const std::string& b) const { return text::CompareNoCase(a, b) < 0; }
};

// The process's classes (a platform registry): filled with the built-in ones on first use.
struct Classes {
    thread::Mutex mutex;
    std::map<std::string, WindowClassRegistry::Factory, NoCaseLess> factories QUILLARN_GUARDED_BY(mutex);
};

template <typename Behaviour>
WindowClassRegistry::Factory Make() {
    return [](WindowData& window) { return std::make_unique<Behaviour>(window); };
}

Classes& TheClasses() {
    // A static local is initialised once even when several threads arrive together.
    static Classes* classes = [] {
        auto* made = new Classes;  // outlives every thread's teardown
        thread::MutexLock lock(made->mutex);
        made->factories = {
            {"Dialog", Make<DialogBehaviour>()},         {"button", Make<ButtonBehaviour>()},
            {"static", Make<StaticBehaviour>()},         {"msctls_progress32", Make<ProgressBehaviour>()},
            {"MessageBox", Make<MessageBoxBehaviour>()},
        };
        return made;
    }();
    return *classes;
}

}  // namespace

void WindowClassRegistry::Register(const std::string& className, Factory factory) {
    Classes& classes = TheClasses();
    thread::MutexLock lock(classes.mutex);
    // Replaces built-in entries too, since TheClasses has already filled them in.
    classes.factories[className] = std::move(factory);
}

std::unique_ptr<WindowBehaviour> WindowClassRegistry::Create(const std::string& className, WindowData& window) {
    Factory factory;
    {
        Classes& classes = TheClasses();
        thread::MutexLock lock(classes.mutex);
        auto it = classes.factories.find(className);
        // The factory is copied out and called after the lock is released, so it may itself
        // register a class or create a window.
        if (it != classes.factories.end()) factory = it->second;
    }
    return factory ? factory(window) : std::make_unique<WindowBehaviour>(window);
}

}  // namespace ui
