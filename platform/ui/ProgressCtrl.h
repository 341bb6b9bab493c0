#pragma once
// Object side of a progress control ("msctls_progress32"). The class procedure keeps
// low, high and position (always within low ... high) and redraws with erasing on
// every change; its own look is a plain bar.
#include <cstdint>

#include "platform/ui/Window.h"

namespace ui {

class ProgressCtrl : public Window {
public:
    void SetRange32(int32_t low, int32_t high) const {
        SendWindowMessage(PBM_SETRANGE32, WParam(intptr_t(low)), LParam(high));
    }
    void GetRange(int32_t& low, int32_t& high) const;
    int32_t SetPos(int32_t pos) const { return int32_t(SendWindowMessage(PBM_SETPOS, WParam(intptr_t(pos)))); }
    int32_t GetPos() const { return int32_t(SendWindowMessage(PBM_GETPOS)); }
};

}  // namespace ui
