#pragma once
// Dialog template 102: the window's caption, font, size and controls in
// template order (which is also the tab order), in dialog units.
#include "platform/Types.h"

#include <span>

enum CONTROL_KIND {
    CTRL_DEFAULT_BUTTON,
    CTRL_PUSH_BUTTON,
    CTRL_LIST_BOX,
    CTRL_STATIC_LEFT,
    CTRL_EDIT,
    CTRL_GROUP_BOX,
    CTRL_AUTO_CHECK_BOX,
    CTRL_PROGRESS,
};

// Styles a control of the template may carry.
constexpr DWORD CS_TABSTOP = 0x0001;
constexpr DWORD CS_DISABLED = 0x0002;
constexpr DWORD CS_READONLY = 0x0004;
constexpr DWORD CS_VSCROLL = 0x0008;
constexpr DWORD CS_NOSEL = 0x0010;          // list lines cannot be selected
constexpr DWORD CS_NO_INTEGRAL = 0x0020;    // list keeps its height, partial line shown
constexpr DWORD CS_STATIC_EDGE = 0x0040;    // thin sunken edge
constexpr DWORD CS_CENTER_VERT = 0x0080;
constexpr DWORD CS_SMOOTH = 0x0100;

struct DLG_CONTROL {
    int nId;
    CONTROL_KIND kind;
    const char* pszText;   // UTF-8
    int x, y, cx, cy;      // dialog units
    DWORD dwStyle;
};

struct DLG_TEMPLATE {
    int nId;
    const char* pszCaption;
    const char* pszFontFace;
    int nPointSize;
    int x, y, cx, cy;
    std::span<const DLG_CONTROL> controls;
};

const DLG_TEMPLATE& PelorunDialogTemplate();
