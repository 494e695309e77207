#pragma once
// The Win32 calls behind the native window, in plain C++ types: <windows.h>
// cannot share a file with the project's headers (DWORD, TRUE, MSG and
// Sleep mean other things there), so only WinUi_win32.cpp includes it.
// Windows builds only. A dialog is named by its handle as an opaque
// pointer; texts are UTF-16.
//
// Threads: every call on the dialog's own thread, except Win32PostToDialog,
// which any thread may make.
#include <cstdint>
#include <string>

using HDIALOG = void*;

// What the dialog procedure hands over to the window object.
class CWin32DialogClient {
public:
    virtual ~CWin32DialogClient() = default;
    virtual void OnInitDialog(HDIALOG hDlg) = 0;
    // WM_COMMAND: TRUE when handled.
    virtual bool OnDialogCommand(int nId, int nCode) = 0;
    // Messages from WM_USER on (the window's own): TRUE when handled.
    virtual bool OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // WM_DESTROY: the dialog goes, however it was ended.
    virtual void OnDialogDestroy() = 0;
    // WM_QUERYENDSESSION: FALSE asks the system to wait with the logoff or
    // shutdown.
    virtual bool MaySessionEnd() = 0;
    // WM_ENDSESSION that ends it: the process goes when this returns.
    virtual void OnSessionEnd() = 0;
};

// Registers the common controls the template uses (the progress bar).
void Win32InitControls();
// DialogBoxParamW with the template from this program's resources: runs
// until Win32EndDialog; the result given there.
std::intptr_t Win32RunDialog(int nTemplateId, CWin32DialogClient* pClient);
// The same dialog without a modal loop of its own, for a caller that pumps
// (the tests, with Win32PumpDialog); nullptr when it cannot be made.
HDIALOG Win32CreateDialog(int nTemplateId, CWin32DialogClient* pClient);
// Dispatches what is waiting for the thread, the dialog's keys through
// IsDialogMessage, waiting up to nTimeoutMs for the first message. FALSE
// when nothing came.
bool Win32PumpDialog(HDIALOG hDlg, int nTimeoutMs);
void Win32ShowDialog(HDIALOG hDlg);
void Win32EndDialog(HDIALOG hDlg, std::intptr_t nResult);
void Win32DestroyWindow(HDIALOG hDlg);
bool Win32IsWindow(HDIALOG hDlg);
// PostMessageW: FALSE when the window is gone or its queue is full.
bool Win32PostToDialog(HDIALOG hDlg, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// SendMessageW to the dialog itself (a test's command or key).
std::intptr_t Win32SendToDialog(HDIALOG hDlg, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// SendDlgItemMessageW to one of its controls (a test's look inside it).
std::intptr_t Win32SendToItem(HDIALOG hDlg, int nId, unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
// A key pressed on the control with this id, as IsDialogMessage sees it.
void Win32PressKey(HDIALOG hDlg, int nId, unsigned nVirtualKey);
void Win32SetFocus(HDIALOG hDlg, int nId);

// The reason the logoff or shutdown screen shows while this window asks it
// to wait, and its removal once nothing is at stake.
void Win32BlockSessionEnd(HDIALOG hDlg, const std::u16string& reason);
void Win32UnblockSessionEnd(HDIALOG hDlg);

// The icon resource as the window's big and small icon.
void Win32SetDialogIcon(HDIALOG hDlg, int nIconId);

std::u16string Win32GetItemText(HDIALOG hDlg, int nId);
void Win32SetItemText(HDIALOG hDlg, int nId, const std::u16string& text);
bool Win32IsChecked(HDIALOG hDlg, int nId);
void Win32SetCheck(HDIALOG hDlg, int nId, bool bChecked);
bool Win32IsEnabled(HDIALOG hDlg, int nId);

// The list box: lines added at the end, deleted, counted, read; the last
// line kept in view.
int Win32ListAdd(HDIALOG hDlg, int nId, const std::u16string& text);
void Win32ListDelete(HDIALOG hDlg, int nId, int nIndex);
int Win32ListCount(HDIALOG hDlg, int nId);
std::u16string Win32ListText(HDIALOG hDlg, int nId, int nIndex);
void Win32ListShowLast(HDIALOG hDlg, int nId);

void Win32SetProgressRange(HDIALOG hDlg, int nId, int nLow, int nHigh);
void Win32SetProgressPos(HDIALOG hDlg, int nId, int nPos);
int Win32GetProgressPos(HDIALOG hDlg, int nId);

// The control's class, style bits and place: its rectangle in the dialog's
// client area in pixels, and the template's dialog units mapped to pixels
// (MapDialogRect) for comparison.
struct WIN32_CONTROL_INFO {
    bool bFound = false;
    std::u16string strClass;
    std::uint32_t dwStyle = 0;
    std::uint32_t dwExStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
};
WIN32_CONTROL_INFO Win32ControlInfo(HDIALOG hDlg, int nId);
// Every child in Z order (the template's order), ids included.
int Win32ChildCount(HDIALOG hDlg);
WIN32_CONTROL_INFO Win32ChildInfo(HDIALOG hDlg, int nIndex, int* pId);
// Dialog units to pixels: the place and the size, as the dialog maps them.
void Win32MapDialogRect(HDIALOG hDlg, int& x, int& y, int& cx, int& cy);
// The client area's size and the window's own style bits.
void Win32ClientSize(HDIALOG hDlg, int& cx, int& cy);
std::uint32_t Win32WindowStyle(HDIALOG hDlg);
std::uint32_t Win32WindowExStyle(HDIALOG hDlg);

// MessageBoxW over the dialog with the system's type flags (MB_OK or
// MB_YESNO, MB_ICONWARNING, MB_DEFBUTTON2); the button pressed (IDOK,
// IDYES, IDNO). The dialog's messages go on being handled meanwhile.
int Win32MessageBox(HDIALOG hOwner, const std::u16string& text, const std::u16string& caption, unsigned type);
// GetOpenFileNameW: filters as it takes them (shown name, zero, pattern,
// zero, for each), opening in initialFolder unless it is empty. TRUE with
// the full path when the operator chose a file.
bool Win32OpenFileDialog(HDIALOG hOwner, const std::u16string& filters, const std::u16string& initialFolder,
                         std::u16string& path);
