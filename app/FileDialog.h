#pragma once
// The file-open dialog. Its filter is written as shown-name and pattern
// pairs, each followed by a bar ("dat File(*.dat)|*.dat|"); the patterns
// match file names whatever their letter case.
//
// Threads: the window's thread only.
#include "dialog/FileFilter.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <QStringList>

#include <vector>

class QFileDialog;
class QWidget;

// "*.dat" -> "*.[dD][aA][tT]": a wildcard that ignores letter case.
QString CaseBlindPattern(const QString& pattern);
// The filter in the form the toolkit's dialog takes, one entry per pair.
QStringList ToNameFilters(const CString& filter);

class CFileDialog {
public:
    CFileDialog(BOOL bOpenFileDialog, const CString& defaultExt, const CString& fileName, DWORD dwFlags,
                const CString& filter, QWidget* pParentWnd);
    ~CFileDialog();
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // The folder the dialog opens in; ignored when it does not exist.
    void SetInitialFolder(const CString& folder);
    // IDOK when a file was chosen, IDCANCEL otherwise. Modal: the window's
    // other events (serial notifications included) go on meanwhile.
    int DoModal();
    // Full path of the chosen file.
    CString GetPathName() const { return m_pathName; }

private:
    QFileDialog* m_pDialog;
    CString m_pathName;
};
