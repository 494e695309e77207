/*
 * Wraps the Win32 dialog, control, list box, progress bar and common dialog calls behind the plain
 * types WinUi.h declares. Both Win32RunDialog and Win32CreateDialog hand the client object to one
 * dialog procedure, which keeps it in the window's DWLP_USER slot and routes initialisation,
 * commands, session-end queries, destruction and WM_USER-range messages to it. A modeless dialog
 * relies on Win32PumpDialog to dispatch its messages through IsDialogMessageW. The remaining
 * functions map an HDIALOG and a control id onto single system calls, converting UTF-16 strings in
 * place.
 */
#include "win/WinUi.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <vector>

namespace {

// HDIALOG is only an opaque pointer to the HWND, so the handle converts back unchanged.
HWND H(HDIALOG hDlg)
{
    return static_cast<HWND>(hDlg);
}

// char16_t and wchar_t are both 16-bit UTF-16 units on Windows, so the buffer is reused without
// copying; the pointer lives only as long as text does.
const wchar_t* W(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

std::u16string U(const wchar_t* text, size_t nLen)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text), nLen);
}

// Messages this procedure returns FALSE for get the dialog manager's default handling.
INT_PTR CALLBACK DialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* pClient = reinterpret_cast<CWin32DialogClient*>(GetWindowLongPtrW(hDlg, DWLP_USER));
    if (message == WM_INITDIALOG) {
        pClient = reinterpret_cast<CWin32DialogClient*>(lParam);
        // The pointer is stored before OnInitDialog, so any message sent during that call already
        // reaches the client.
        SetWindowLongPtrW(hDlg, DWLP_USER, reinterpret_cast<LONG_PTR>(pClient));
        pClient->OnInitDialog(hDlg);
        // The focus goes to the first tab stop, the exit button.
        return TRUE;
    }
    if (!pClient) return FALSE;
    if (message == WM_DESTROY) {
        pClient->OnDialogDestroy();
        // FALSE lets the default destruction go on after the client has been told.
        return FALSE;
    }
    if (message == WM_QUERYENDSESSION) {
        // A dialog procedure's answer to this query must go through DWLP_MSGRESULT; the TRUE
        // returned only means handled.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, pClient->MaySessionEnd() ? TRUE : FALSE);
        return TRUE;
    }
    if (message == WM_ENDSESSION) {
        // wParam is nonzero only when the session really ends; a zero means another program
        // refused and the session continues.
        if (wParam) pClient->OnSessionEnd();
        return FALSE;
    }
    // LOWORD is the control id and HIWORD the notification code, for example BN_CLICKED.
    if (message == WM_COMMAND) return pClient->OnDialogCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
    if (message >= WM_USER) {
        if (!pClient->OnDialogMessage(message, wParam, lParam)) return FALSE;
        // A handled message of the window's own range returns 0 to its sender.
        SetWindowLongPtrW(hDlg, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    return FALSE;
}

HWND Item(HDIALOG hDlg, int nId)
{
    return GetDlgItem(H(hDlg), nId);
}

WIN32_CONTROL_INFO InfoOf(HWND hDlg, HWND hCtrl)
{
    WIN32_CONTROL_INFO info;
    // A missing control gives bFound false and every other field at its default.
    if (!hCtrl) return info;
    info.bFound = true;
    wchar_t className[64] = {};
    // The result is the count copied without its terminator, or 0 on failure, which yields an
    // empty class name.
    const int nLen = GetClassNameW(hCtrl, className, 64);
    info.strClass = U(className, nLen > 0 ? static_cast<size_t>(nLen) : 0);
    info.dwStyle = static_cast<std::uint32_t>(GetWindowLongW(hCtrl, GWL_STYLE));
    info.dwExStyle = static_cast<std::uint32_t>(GetWindowLongW(hCtrl, GWL_EXSTYLE));
    RECT rect{};
    GetWindowRect(hCtrl, &rect);
    // GetWindowRect gives screen coordinates; the RECT is mapped as its two corner points into the
    // dialog's client area.
    MapWindowPoints(HWND_DESKTOP, hDlg, reinterpret_cast<POINT*>(&rect), 2);
    info.x = rect.left;
    info.y = rect.top;
    info.cx = rect.right - rect.left;
    info.cy = rect.bottom - rect.top;
    return info;
}

} // namespace

void Win32InitControls()
{
    // The progress bar belongs to the common controls and must have its class registered before
    // the template makes it.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
}

std::intptr_t Win32RunDialog(int nTemplateId, CWin32DialogClient* pClient)
{
    // A null owner makes the dialog a top-level window; the template is taken from the
    // executable's own resources. The result is the value given to Win32EndDialog, or -1 when the
    // dialog cannot be made.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nTemplateId), nullptr, DialogProc,
                           reinterpret_cast<LPARAM>(pClient));
}

HDIALOG Win32CreateDialog(int nTemplateId, CWin32DialogClient* pClient)
{
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(nTemplateId), nullptr, DialogProc,
                              reinterpret_cast<LPARAM>(pClient));
}

bool Win32PumpDialog(HDIALOG hDlg, int nTimeoutMs)
{
    // With no handles, WAIT_OBJECT_0 means input is waiting for this thread; a timeout returns
    // false at once, without a peek.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(nTimeoutMs), QS_ALLINPUT) != WAIT_OBJECT_0) {
        return false;
    }
    MSG msg;
    bool bAny = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        bAny = true;
        // IsDialogMessageW consumes Tab, Enter and Escape for the dialog; the IsWindow check
        // matters because a message dispatched earlier in the loop may have destroyed it.
        if (hDlg && IsWindow(H(hDlg)) && IsDialogMessageW(H(hDlg), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return bAny;
}

void Win32ShowDialog(HDIALOG hDlg)
{
    ShowWindow(H(hDlg), SW_SHOWNORMAL);
}

void Win32EndDialog(HDIALOG hDlg, std::intptr_t nResult)
{
    EndDialog(H(hDlg), nResult);
}

void Win32DestroyWindow(HDIALOG hDlg)
{
    DestroyWindow(H(hDlg));
}

bool Win32IsWindow(HDIALOG hDlg)
{
    return hDlg && IsWindow(H(hDlg));
}

bool Win32PostToDialog(HDIALOG hDlg, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return PostMessageW(H(hDlg), message, wParam, lParam) != FALSE;
}

std::intptr_t Win32SendToDialog(HDIALOG hDlg, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendMessageW(H(hDlg), message, wParam, lParam);
}

std::intptr_t Win32SendToItem(HDIALOG hDlg, int nId, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return SendDlgItemMessageW(H(hDlg), nId, message, wParam, lParam);
}

void Win32PressKey(HDIALOG hDlg, int nId, unsigned nVirtualKey)
{
    HWND hCtrl = Item(hDlg, nId);
    // Posted rather than sent, so the key travels through the pump and its IsDialogMessageW as a
    // real key would; lParam 1 is a repeat count of one. Without such a control the dialog gets
    // the key.
    PostMessageW(hCtrl ? hCtrl : H(hDlg), WM_KEYDOWN, nVirtualKey, 1);
}

void Win32SetFocus(HDIALOG hDlg, int nId)
{
    // WM_NEXTDLGCTL with TRUE takes wParam as the control's handle and lets the dialog manager
    // move the default button, which SetFocus would not.
    SendMessageW(H(hDlg), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(hDlg, nId)), TRUE);
}

void Win32BlockSessionEnd(HDIALOG hDlg, const std::u16string& reason)
{
    ShutdownBlockReasonCreate(H(hDlg), W(reason));
}

void Win32UnblockSessionEnd(HDIALOG hDlg)
{
    ShutdownBlockReasonDestroy(H(hDlg));
}

void Win32SetDialogIcon(HDIALOG hDlg, int nIconId)
{
    HINSTANCE hInstance = GetModuleHandleW(nullptr);
    auto load = [&](int nMetricX, int nMetricY) {
        // Each icon is loaded at its own system metric size, so the small one is not scaled down
        // from the big one.
        return static_cast<HICON>(LoadImageW(hInstance, MAKEINTRESOURCEW(nIconId), IMAGE_ICON,
                                             GetSystemMetrics(nMetricX), GetSystemMetrics(nMetricY), 0));
    };
    SendMessageW(H(hDlg), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(load(SM_CXICON, SM_CYICON)));
    SendMessageW(H(hDlg), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(load(SM_CXSMICON, SM_CYSMICON)));
}

std::u16string Win32GetItemText(HDIALOG hDlg, int nId)
{
    HWND hCtrl = Item(hDlg, nId);
    // Zero covers both an empty control and a missing one.
    const int nLen = GetWindowTextLengthW(hCtrl);
    if (nLen <= 0) return {};
    // One more unit is reserved for the terminator GetWindowTextW always writes; the count it
    // returns leaves that terminator out.
    std::vector<wchar_t> buffer(static_cast<size_t>(nLen) + 1);
    const int nGot = GetWindowTextW(hCtrl, buffer.data(), nLen + 1);
    return U(buffer.data(), nGot > 0 ? static_cast<size_t>(nGot) : 0);
}

void Win32SetItemText(HDIALOG hDlg, int nId, const std::u16string& text)
{
    SetDlgItemTextW(H(hDlg), nId, W(text));
}

bool Win32IsChecked(HDIALOG hDlg, int nId)
{
    return IsDlgButtonChecked(H(hDlg), nId) == BST_CHECKED;
}

void Win32SetCheck(HDIALOG hDlg, int nId, bool bChecked)
{
    CheckDlgButton(H(hDlg), nId, bChecked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32IsEnabled(HDIALOG hDlg, int nId)
{
    return IsWindowEnabled(Item(hDlg, nId)) != FALSE;
}

int Win32ListAdd(HDIALOG hDlg, int nId, const std::u16string& text)
{
    return static_cast<int>(SendDlgItemMessageW(H(hDlg), nId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(text))));
}

void Win32ListDelete(HDIALOG hDlg, int nId, int nIndex)
{
    SendDlgItemMessageW(H(hDlg), nId, LB_DELETESTRING, static_cast<WPARAM>(nIndex), 0);
}

int Win32ListCount(HDIALOG hDlg, int nId)
{
    return static_cast<int>(SendDlgItemMessageW(H(hDlg), nId, LB_GETCOUNT, 0, 0));
}

std::u16string Win32ListText(HDIALOG hDlg, int nId, int nIndex)
{
    const LRESULT nLen = SendDlgItemMessageW(H(hDlg), nId, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex), 0);
    // LB_ERR comes back for an index outside the list.
    if (nLen == LB_ERR || nLen <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<size_t>(nLen) + 1);
    SendDlgItemMessageW(H(hDlg), nId, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer.data()));
    return U(buffer.data(), static_cast<size_t>(nLen));
}

void Win32ListShowLast(HDIALOG hDlg, int nId)
{
    // Its lines cannot be selected, so the last one is scrolled into view
    // rather than made current.
    const int nCount = Win32ListCount(hDlg, nId);
    if (nCount > 0) SendDlgItemMessageW(H(hDlg), nId, LB_SETTOPINDEX, static_cast<WPARAM>(nCount - 1), 0);
}

void Win32SetProgressRange(HDIALOG hDlg, int nId, int nLow, int nHigh)
{
    // PBM_SETRANGE32 takes the bounds as full ints, where PBM_SETRANGE packs them into 16-bit
    // halves.
    SendDlgItemMessageW(H(hDlg), nId, PBM_SETRANGE32, static_cast<WPARAM>(nLow), nHigh);
}

void Win32SetProgressPos(HDIALOG hDlg, int nId, int nPos)
{
    SendDlgItemMessageW(H(hDlg), nId, PBM_SETPOS, static_cast<WPARAM>(nPos), 0);
}

int Win32GetProgressPos(HDIALOG hDlg, int nId)
{
    return static_cast<int>(SendDlgItemMessageW(H(hDlg), nId, PBM_GETPOS, 0, 0));
}

WIN32_CONTROL_INFO Win32ControlInfo(HDIALOG hDlg, int nId)
{
    return InfoOf(H(hDlg), Item(hDlg, nId));
}

int Win32ChildCount(HDIALOG hDlg)
{
    int nCount = 0;
    // GW_CHILD followed by GW_HWNDNEXT walks the direct children in Z order, which for a dialog is
    // the template's order.
    for (HWND h = GetWindow(H(hDlg), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) ++nCount;
    return nCount;
}

WIN32_CONTROL_INFO Win32ChildInfo(HDIALOG hDlg, int nIndex, int* pId)
{
    HWND h = GetWindow(H(hDlg), GW_CHILD);
    for (int i = 0; h && i < nIndex; ++i) h = GetWindow(h, GW_HWNDNEXT);
    // Static controls in a template usually carry 0xFFFF as their id; read through short, it comes
    // back as -1.
    if (pId) *pId = h ? static_cast<int>(static_cast<short>(GetDlgCtrlID(h))) : 0;
    return InfoOf(H(hDlg), h);
}

void Win32MapDialogRect(HDIALOG hDlg, int& x, int& y, int& cx, int& cy)
{
    // Place and size each on its own, as a dialog's controls are made from
    // the template: mapping the far corner instead can differ by a pixel.
    RECT rect{x, y, cx, cy};
    MapDialogRect(H(hDlg), &rect);
    x = rect.left;
    y = rect.top;
    cx = rect.right;
    cy = rect.bottom;
}

void Win32ClientSize(HDIALOG hDlg, int& cx, int& cy)
{
    RECT rect{};
    GetClientRect(H(hDlg), &rect);
    cx = rect.right;
    cy = rect.bottom;
}

std::uint32_t Win32WindowStyle(HDIALOG hDlg)
{
    return static_cast<std::uint32_t>(GetWindowLongW(H(hDlg), GWL_STYLE));
}

std::uint32_t Win32WindowExStyle(HDIALOG hDlg)
{
    return static_cast<std::uint32_t>(GetWindowLongW(H(hDlg), GWL_EXSTYLE));
}

int Win32MessageBox(HDIALOG hOwner, const std::u16string& text, const std::u16string& caption, unsigned type)
{
    return MessageBoxW(H(hOwner), W(text), W(caption), type);
}

bool Win32OpenFileDialog(HDIALOG hOwner, const std::u16string& filters, const std::u16string& initialFolder,
                         std::u16string& path)
{
    // The list ends with one more zero.
    std::u16string filter = filters;
    filter.push_back(u'\0');
    // 32768 wide characters hold the longest extended path; a zero-filled buffer also means no
    // file name is preselected.
    std::vector<wchar_t> file(32768, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = H(hOwner);
    ofn.lpstrFilter = W(filter);
    // Filter indices start at 1, so this picks the first name and pattern pair.
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialFolder.empty() ? nullptr : W(initialFolder);
    // No read-only choice: the files are only read. The working folder
    // stays where it was: moved to the file's, it would hold a USB stick
    // the operator means to take out.
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!GetOpenFileNameW(&ofn)) return false;
    // With single selection the buffer holds one path followed by its terminator, so wcslen finds
    // its length.
    path = U(file.data(), wcslen(file.data()));
    return true;
}
