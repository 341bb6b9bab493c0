#pragma once
// A push button drawn from a strip of four state frames (normal, mouse over,
// pressed, disabled) over the parent's background.
#include <cstdint>

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/Types.h"
#include "platform/ui/Button.h"

class CSkinButton : public ui::Button {
public:
    CSkinButton() = default;
    ~CSkinButton() override = default;

    const char* GetRuntimeClassName() const override { return "CSkinButton"; }
    ui::LResult WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) override;
    void PreSubclassWindow() override;
    void DrawItem(ui::DrawItemRecord* lpDrawItemStruct) override;

    void OnMouseMove(uint32_t nFlags, gfx::Point point);
    bool OnEraseBkgnd(gfx::Dc* pDC);
    ui::LResult OnMouseLeave(ui::WParam wParam, ui::LParam lParam);

    // Resource id of the strip, and its transparent colour.
    static constexpr int kSkinBitmapId = 132;
    static constexpr gfx::Color kTransparentColor = gfx::Rgb(255, 0, 255);

    bool m_bHover = false;
    gfx::Bitmap m_bmpSkin;
};
