#include "platform/ui/DialogTemplate.h"

#include <map>
#include <mutex>

namespace ui {

namespace {

struct TemplateRegistry {
    std::mutex mutex;
    std::map<int, DialogTemplate> templates;
};

TemplateRegistry& Templates() {
    static TemplateRegistry registry;
    return registry;
}

}  // namespace

void RegisterDialogTemplate(int id, DialogTemplate dialogTemplate) {
    TemplateRegistry& registry = Templates();
    std::lock_guard lock(registry.mutex);
    registry.templates[id] = std::move(dialogTemplate);
}

std::optional<DialogTemplate> FindDialogTemplate(int id) {
    TemplateRegistry& registry = Templates();
    std::lock_guard lock(registry.mutex);
    auto it = registry.templates.find(id);
    if (it == registry.templates.end()) return std::nullopt;
    return it->second;
}

}  // namespace ui
