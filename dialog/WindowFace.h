#pragma once
// What a window toolkit does for the window core: it draws and it asks,
// and decides nothing. The Qt window and the native Windows window each
// implement it over dialog 102; the core's tests implement it with a fake.
//
// Threads: every call comes on the window's thread, but WakeWindowThread,
// which may come from any thread.
#include "platform/CString.h"
#include "platform/Types.h"

#include <cstddef>
#include <vector>

class CWindowFace {
public:
    // The log list shows lines, the last one scrolled into view; its first
    // nUnchanged rows already are the first nUnchanged of lines.
    virtual void ShowLogLines(const std::vector<CString>& lines, size_t nUnchanged) = 0;
    virtual void SetProgressPos(int nPos) = 0;
    // The text of a path box (IDC_EDIT_REMOTE_FILE, IDC_EDIT_HOST_FILE).
    virtual void SetBoxText(int nId, const CString& text) = 0;
    // The ticks of the option boxes.
    virtual BOOL IsTicked(int nId) const = 0;
    virtual void SetTicked(int nId, BOOL bTicked) = 0;
    // The file-open dialog over the window with one filter, written as
    // "shown name|pattern|", opening in folder (ignored when empty or
    // missing). TRUE with the chosen file's full path.
    virtual BOOL ChooseFile(const char* pszFilter, const CString& folder, CString& path) = 0;
    // A modal box over the window (MB_* type flags); the button pressed
    // (IDOK, IDYES, IDNO). The window's other events go on meanwhile.
    virtual int ShowMessageBox(const CString& text, UINT type) = 0;
    // Any thread: asks the window's thread to call CWindowCore::OnWake
    // soon, without waiting for it.
    virtual void WakeWindowThread() = 0;
    // Ends the dialog with this result (IDOK, IDCANCEL).
    virtual void EndDialog(int nResult) = 0;

protected:
    ~CWindowFace() = default;
};
