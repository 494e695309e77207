#pragma once
// The main window on Qt: dialog 102 drawn from the control table, with the
// window core behind it. The window only draws and forwards; what any
// command does, what the log keeps and what goes on record is the core's.
//
// Threads: the window's own thread constructs, initialises, runs every
// handler and destroys it. The engine's threads reach the core through its
// pump, which this window serves when woken (an event it watches).
#include "app/Controls.h"
#include "dialog/WindowCore.h"
#include "platform/Sync.h"

#include <QDialog>
#include <QHash>
#include <QIcon>

#include <memory>
#include <vector>

class QSocketNotifier;

class CPelorunDlg : public QDialog, public CWindowFace {
    Q_OBJECT

public:
    // port: the line the engine drives; portFinder: asked every cycle for the
    // device path (empty: none); setup: the settings file, the record, the
    // timing.
    CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder, WINDOW_SETUP setup,
                QWidget* pParent = nullptr);
    ~CPelorunDlg() override;

    // Initialises once: fits the screen, then the core's start.
    BOOL OnInitDialog();
    // Initialises and runs the window until it ends: IDOK through 退出,
    // IDCANCEL through Escape or a close request.
    int DoModal();
    // The command map: the buttons and command 1001. FALSE for an id it
    // does not know.
    BOOL OnCommand(int nId) { return m_core.OnCommand(nId); }

    // When the dialog with its frame does not fit the available area (a
    // high scale on a small screen), shrinks its font and with it the whole
    // layout until it does, and moves it inside. OnInitDialog fits it to
    // its screen.
    void FitToScreen(const QRect& available);

    // The control with this id, or none.
    QWidget* GetDlgItem(int nId) const;
    CWindowCore& Core() { return m_core; }
    const CWindowCore& Core() const { return m_core; }

    CListBox m_listLog;
    QIcon m_hIcon;
    CEdit m_editRemoteFile;
    CEdit m_editHostFile;
    CButton m_chkUpgradeRemote;
    CButton m_chkUpgradeHost;
    CButton m_chkVerify;
    CProgressCtrl m_ctrlProgress;

public slots:
    // Every way out of the dialog ends here.
    void done(int nResult) override;
    // Escape and the close box: the core decides, and may ask first.
    void reject() override;

private:
    void CreateControls();
    // Lays the template out in its font, scaled by dScale (1: as designed).
    void LayOut(double dScale);
    // What the window manager adds around the dialog, or an estimate of it.
    QSize FrameAllowance() const;
    void DoDataExchange();

    // CWindowFace: what the core draws and asks through.
    void ShowLogLines(const std::vector<CString>& lines, size_t nUnchanged) override;
    void SetProgressPos(int nPos) override;
    void SetBoxText(int nId, const CString& text) override;
    BOOL IsTicked(int nId) const override;
    void SetTicked(int nId, BOOL bTicked) override;
    BOOL ChooseFile(const char* pszFilter, const CString& folder, CString& path) override;
    int ShowMessageBox(const CString& text, UINT type) override;
    void WakeWindowThread() override;
    void EndDialog(int nResult) override;

    QHash<int, QWidget*> m_controls;
    // Every control, static ones included, in template order.
    std::vector<QWidget*> m_placed;
    QFont m_templateFont;
    bool m_bInitialised = false;
    // Set from any thread to wake this one; watched by m_notifier.
    CEvent m_wake;
    std::unique_ptr<QSocketNotifier> m_notifier;
    // Last: it ends the engine before the window's parts go.
    CWindowCore m_core;
};
