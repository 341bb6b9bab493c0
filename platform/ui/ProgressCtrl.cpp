/*
 * Reads a progress control's range through a message, with a local record carrying both full
 * 32-bit ends back.
 */
#include "platform/ui/ProgressCtrl.h"

namespace ui {

void ProgressCtrl::GetRange(int32_t& low, int32_t& high) const {
    ProgressRange range;
    SendWindowMessage(PBM_GETRANGE, 1, LParam(&range));
    low = range.iLow;
    high = range.iHigh;
}

}  // namespace ui
