/*
 * Decides by a linear search of a fixed table whether a message number stands for one with pointer
 * parameters. Both directions rely on it: WindowRegistry.cpp refuses to send or post such a
 * message, and RegistrationServer hands an incoming one to DefWindowProcW instead of the handler.
 * A change to the table therefore alters both.
 */
#include "platform/ipc/win32/AddressMessages.h"

#include "platform/win32/WindowsApi.h"

#include <algorithm>
#include <iterator>

namespace ipc::detail {

namespace {

// The window system's own messages (below WM_USER) with a pointer in wParam or lParam, the
// edit, list box and combo box messages among them.
constexpr uint32_t kAddressMessages[] = {
    WM_CREATE,
    WM_SETTEXT,
    WM_GETTEXT,
    WM_SETTINGCHANGE,
    WM_DEVMODECHANGE,
    WM_GETMINMAXINFO,
    WM_DRAWITEM,
    WM_MEASUREITEM,
    WM_DELETEITEM,
    WM_COMPAREITEM,
    WM_WINDOWPOSCHANGING,
    WM_WINDOWPOSCHANGED,
    WM_COPYDATA,
    WM_NOTIFY,
    WM_HELP,
    WM_STYLECHANGING,
    WM_STYLECHANGED,
    WM_NCCREATE,
    WM_NCCALCSIZE,
    WM_GETDLGCODE,
    WM_NEXTMENU,
    WM_SIZING,
    WM_MOVING,
    WM_MDICREATE,
    WM_MDIGETACTIVE,
    WM_ASKCBFORMATNAME,
    WM_PAINTCLIPBOARD,
    WM_SIZECLIPBOARD,
    WM_DEVICECHANGE,
    WM_IME_REQUEST,
    WM_GETOBJECT,
    EM_GETSEL,
    EM_GETRECT,
    EM_SETRECT,
    EM_SETRECTNP,
    EM_REPLACESEL,
    EM_GETLINE,
    EM_SETTABSTOPS,
    LB_ADDSTRING,
    LB_INSERTSTRING,
    LB_GETTEXT,
    LB_SELECTSTRING,
    LB_DIR,
    LB_FINDSTRING,
    LB_GETSELITEMS,
    LB_SETTABSTOPS,
    LB_GETITEMRECT,
    LB_FINDSTRINGEXACT,
    CB_GETEDITSEL,
    CB_ADDSTRING,
    CB_DIR,
    CB_GETLBTEXT,
    CB_INSERTSTRING,
    CB_FINDSTRING,
    CB_SELECTSTRING,
    CB_GETDROPPEDCONTROLRECT,
    CB_FINDSTRINGEXACT,
};

}  // namespace

// Only the number is compared, so the table's order is free. WM_COPYDATA gives true; WM_USER is
// not in the table and gives false, so its parameters travel as plain numbers.
bool CarriesAddresses(uint32_t message) {
    return std::find(std::begin(kAddressMessages), std::end(kAddressMessages), message) != std::end(kAddressMessages);
}

}  // namespace ipc::detail
