#pragma once
// A progress bar drawn from two pictures: a white track (1-pixel edges, stretched
// middle) and a gradient fill whose length follows the position within the range.
// The bar takes no room for a frame once its frame was recomputed.
#include <cstdint>

#include "platform/gfx/Bitmap.h"
#include "platform/ui/ProgressCtrl.h"

class CSkinProgressCtrl : public ui::ProgressCtrl {
public:
    CSkinProgressCtrl();
    ~CSkinProgressCtrl() override = default;

    const char* GetRuntimeClassName() const override { return "CSkinProgressCtrl"; }
    ui::LResult WindowProc(uint32_t msg, ui::WParam wParam, ui::LParam lParam) override;

    ui::LResult OnNcCalcSize(bool bCalcValidRects, ui::LParam lpncsp);
    void OnNcPaint();
    void OnPaint();
    bool OnEraseBkgnd(gfx::Dc* pDC);

    static constexpr int kFillBitmapId = 129;
    static constexpr int kTrackBitmapId = 130;

    gfx::Bitmap m_bmpFill;
    gfx::Bitmap m_bmpTrack;
};
