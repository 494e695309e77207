#include "tests/win/ModalWatch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <commdlg.h>
#include <dlgs.h>

namespace {

// One watch per thread: the hook's procedure has no other way to it.
thread_local std::function<void(HDIALOG)> t_onOpen;

bool IsDialogOverAnother(HWND hWnd)
{
    wchar_t className[16] = {};
    GetClassNameW(hWnd, className, 16);
    return lstrcmpW(className, L"#32770") == 0 && GetWindow(hWnd, GW_OWNER) != nullptr;
}

LRESULT CALLBACK WatchProc(int nCode, WPARAM wParam, LPARAM lParam)
{
    // Once WM_INITDIALOG has returned: its controls are made and filled in
    // (a dialog may become active before that).
    const auto* pCall = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    if (nCode == HC_ACTION && pCall->message == WM_INITDIALOG && t_onOpen && IsDialogOverAnother(pCall->hwnd)) {
        t_onOpen(pCall->hwnd);
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

} // namespace

CModalWatch::CModalWatch(std::function<void(HDIALOG hBox)> onOpen)
{
    t_onOpen = std::move(onOpen);
    m_hHook = SetWindowsHookExW(WH_CALLWNDPROCRET, WatchProc, nullptr, GetCurrentThreadId());
}

CModalWatch::~CModalWatch()
{
    if (m_hHook) UnhookWindowsHookEx(static_cast<HHOOK>(m_hHook));
    t_onOpen = nullptr;
}

std::u16string MessageBoxText(HDIALOG hBox)
{
    // The one static that is no icon: found by its kind, as its id differs
    // between systems.
    std::u16string text;
    for (HWND h = GetWindow(static_cast<HWND>(hBox), GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
        wchar_t className[16] = {};
        GetClassNameW(h, className, 16);
        if (lstrcmpiW(className, L"Static") != 0 || (GetWindowLongW(h, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) continue;
        wchar_t buffer[1024] = {};
        const int nLen = GetWindowTextW(h, buffer, 1024);
        if (nLen > 0) text.assign(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(nLen));
    }
    return text;
}

namespace {

std::u16string TextOf(HWND h)
{
    wchar_t buffer[MAX_PATH * 2] = {};
    const int nLen = GetWindowTextW(h, buffer, MAX_PATH * 2);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), nLen > 0 ? static_cast<size_t>(nLen) : 0);
}

} // namespace

bool IsFileDialog(HDIALOG hBox)
{
    // The name box and the type list of the Explorer-style dialog.
    return GetDlgItem(static_cast<HWND>(hBox), cmb13) && GetDlgItem(static_cast<HWND>(hBox), cmb1);
}

std::u16string FileDialogFolder(HDIALOG hBox)
{
    wchar_t folder[MAX_PATH * 2] = {};
    SendMessageW(static_cast<HWND>(hBox), CDM_GETFOLDERPATH, MAX_PATH * 2, reinterpret_cast<LPARAM>(folder));
    return std::u16string(reinterpret_cast<const char16_t*>(folder));
}

std::u16string FileDialogFilter(HDIALOG hBox)
{
    return TextOf(GetDlgItem(static_cast<HWND>(hBox), cmb1));
}

void FileDialogOpen(HDIALOG hBox, const std::u16string& path)
{
    HWND hDlg = static_cast<HWND>(hBox);
    SendMessageW(hDlg, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(path.c_str()));
    PostMessageW(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hDlg, IDOK)));
}
