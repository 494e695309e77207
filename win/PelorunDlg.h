#pragma once
// The native Windows window: dialog 102 from the program's resources, with
// the window core behind it. The window only draws and forwards; what any
// command does, what the log keeps and what goes on record is the core's.
//
// Threads: the window's own thread constructs it, runs the dialog and every
// handler, and destroys it. The engine's threads reach the core through its
// pump, which this window serves when woken: WakeWindowThread posts
// WM_WAKE_CORE to the dialog from any thread.
#include "dialog/WindowCore.h"
#include "win/WinUi.h"

#include <atomic>

// Posted to the dialog when the core's pump has work for this thread.
constexpr unsigned WM_WAKE_CORE = 0x8000 + 1;  // WM_APP + 1

class CPelorunDlg : public CWin32DialogClient, private CWindowFace {
public:
    // port: the line the engine drives; portFinder: asked every cycle for the
    // adapter's port (empty: none); setup: the settings file, the record,
    // the timing.
    CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder, WINDOW_SETUP setup);
    ~CPelorunDlg() override;
    CPelorunDlg(const CPelorunDlg&) = delete;
    CPelorunDlg& operator=(const CPelorunDlg&) = delete;

    // Runs the dialog modally until it ends: IDOK through 退出 or Enter,
    // IDCANCEL through Escape or a close request.
    int DoModal();
    // The same window without its own modal loop, for a caller that pumps
    // it (Win32PumpDialog); FALSE when it cannot be made.
    BOOL Create();
    // The dialog has ended, and with what (a modeless one too).
    bool HasEnded() const { return m_nResult != 0; }
    int Result() const { return m_nResult; }

    HDIALOG GetSafeHwnd() const { return m_hDlg; }
    const CWindowCore& Core() const { return m_core; }

protected:
    void OnInitDialog(HDIALOG hDlg) override;
    bool OnDialogCommand(int nId, int nCode) override;
    bool OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;
    void OnDialogDestroy() override;
    bool MaySessionEnd() override;
    void OnSessionEnd() override;

private:
    // CWindowFace.
    void ShowLogLines(const std::vector<CString>& lines, size_t nUnchanged) override;
    void SetProgressPos(int nPos) override;
    void SetBoxText(int nId, const CString& text) override;
    BOOL IsTicked(int nId) const override;
    void SetTicked(int nId, BOOL bTicked) override;
    BOOL ChooseFile(const char* pszFilter, const CString& folder, CString& path) override;
    int ShowMessageBox(const CString& text, UINT type) override;
    void WakeWindowThread() override;
    void EndDialog(int nResult) override;

    // Any thread reads it to wake this one; null before the dialog exists
    // and after it is destroyed.
    std::atomic<HDIALOG> m_hDlg{nullptr};
    bool m_bModeless = false;
    // A logoff or shutdown was asked to wait for the job that writes.
    bool m_bSessionEndBlocked = false;
    int m_nResult = 0;
    // Last: it ends the engine before the window's parts go.
    CWindowCore m_core;
};

// The window's setup for this user: the settings file SettingsLocation
// chooses, the record in the user's local application data, a record
// failure told in the log (a Windows program has no standard error to read).
WINDOW_SETUP UserWindowSetup(bool bSimulated);
