#include "tests/win/ModalWatch.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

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
    // Activated once its controls are made and filled in.
    if (nCode == HCBT_ACTIVATE && t_onOpen && IsDialogOverAnother(reinterpret_cast<HWND>(wParam))) {
        t_onOpen(reinterpret_cast<HDIALOG>(wParam));
    }
    return CallNextHookEx(nullptr, nCode, wParam, lParam);
}

} // namespace

CModalWatch::CModalWatch(std::function<void(HDIALOG hBox)> onOpen)
{
    t_onOpen = std::move(onOpen);
    m_hHook = SetWindowsHookExW(WH_CBT, WatchProc, nullptr, GetCurrentThreadId());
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
