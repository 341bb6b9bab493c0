/*
 * Stores dialog templates in one process-wide map, with a mutex held during each registration and
 * lookup.
 */
#include "platform/ui/DialogTemplate.h"

#include <map>

#include "platform/thread/Mutex.h"

namespace ui {

namespace {

struct TemplateRegistry {
    thread::Mutex mutex;
    std::map<int, DialogTemplate> templates QUILLARN_GUARDED_BY(mutex);
};

TemplateRegistry& Templates() {
    // Built on first use, so static initialisers elsewhere can already register templates.
    static TemplateRegistry registry;
    return registry;
}

}  // namespace

void RegisterDialogTemplate(int id, DialogTemplate dialogTemplate) {
    TemplateRegistry& registry = Templates();
    thread::MutexLock lock(registry.mutex);
    registry.templates[id] = std::move(dialogTemplate);
}

std::optional<DialogTemplate> FindDialogTemplate(int id) {
    TemplateRegistry& registry = Templates();
    thread::MutexLock lock(registry.mutex);
    auto it = registry.templates.find(id);
    if (it == registry.templates.end()) return std::nullopt;
    // Copied under the lock, so a later replacement leaves the caller's template unchanged.
    return it->second;
}

}  // namespace ui
