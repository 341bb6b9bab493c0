#pragma once
// A one-line label without a background of its own: it shows the parent's picture
// under it and writes its text over it.
#include <cstdint>

#include "platform/gfx/Types.h"
#include "platform/ui/Static.h"

class CSkinStatic : public ui::Static {
public:
    CSkinStatic() = default;
    ~CSkinStatic() override = default;

    const char* GetRuntimeClassName() const override { return "CSkinStatic"; }
    ui::LResult WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) override;
    void PreSubclassWindow() override;
    void DrawItem(ui::DrawItemRecord* lpDrawItemStruct) override;

    bool OnEraseBkgnd(gfx::Dc* pDC);

    gfx::Color m_crText = gfx::Rgb(0, 0, 0);
};
