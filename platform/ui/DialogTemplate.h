#pragma once
// Dialog templates by number: the program registers its templates once, a dialog
// is then created from its number. Positions and sizes are in dialog units.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Types.h"

namespace ui {

struct DialogItemTemplate {
    int id = 0;
    std::string className;  // "button", "static", "msctls_progress32", ...
    std::string textCp936;
    uint32_t style = 0;
    uint32_t exStyle = 0;
    gfx::Rect rect{};  // left, top, right = left + width, bottom = top + height (dialog units)
};

struct DialogTemplate {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    std::string titleCp936;
    std::string fontFaceCp936;
    int fontPointSize = 0;
    int fontWeight = 400;
    bool fontItalic = false;
    int fontCharset = 0;
    std::vector<DialogItemTemplate> items;  // template order = tab and Z order (first on top)
};

// Registers (or replaces) template `id`. Thread-safe.
void RegisterDialogTemplate(int id, DialogTemplate dialogTemplate);
std::optional<DialogTemplate> FindDialogTemplate(int id);

}  // namespace ui
