#pragma once
// What the window's tests share: a QApplication on the offscreen platform,
// a window on a line that never opens, temporary folders, the log as text,
// recorded message boxes and a hand on the next file dialog.
#include "app/PelorunDlg.h"
#include "platform/MessageBox.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempFolder.h"

#include <QFont>
#include <QMessageBox>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A line that never opens: the window's own behaviour without a device.
class CClosedLink : public CSerialLink {
public:
    BOOL OpenPort(CMessageTarget*, const CString&, int, char, int, int, DWORD) override { return FALSE; }
    BOOL StartReader() override { return FALSE; }
    void ClosePort() override {}
    void SendRequest(const BYTE*, int, int) override {}
    void StopReader() override {}
};

// The window with no adapter to find; settings in the given file.
std::unique_ptr<CPelorunDlg> MakeIdleWindow(const std::string& settingsPath);

// The same, initialised and shown on the screen.
std::unique_ptr<CPelorunDlg> ShowIdleWindow(const std::string& settingsPath);

std::vector<std::string> LogLines(const CPelorunDlg& dlg);

// What the operator sees in the file dialog before answering it.
struct FILE_DIALOG_VIEW {
    QStringList filters;    // the file-type box
    QString directory;      // the folder it opened in
    QString cancelText;     // the cancel button's label
    QRect frame;            // the dialog with its frame, on the screen
    QRect cancelButton;     // the cancel button, on the screen
    int nNameColumnWidth = 0;   // the detail view's name and size columns
    int nSizeColumnWidth = 0;
    QFont listFont;             // the font the file names are drawn in
};

// Answers the next file dialog that opens: chooses path, or cancels when
// path is empty. Reports the file types the dialog shows through pFilters,
// and what else it showed through pView.
void AnswerNextFileDialog(const std::string& path, QStringList* pFilters = nullptr,
                          FILE_DIALOG_VIEW* pView = nullptr);

// Runs look on the next message box that opens, once it is the modal
// widget; look answers it (a click on one of its buttons).
void OnNextMessageBox(std::function<void(QMessageBox& box)> look);

// Clicks the window's button with this id, as the operator does.
void ClickButton(CPelorunDlg& dlg, int nId);

// Clicks the button and tells whether any modal dialog opened meanwhile
// (one that does is closed at once).
bool ClickOpensADialog(CPelorunDlg& dlg, int nId);

std::vector<BYTE> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<BYTE>& bytes);
