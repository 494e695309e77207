#pragma once
// The thin control layer the window's code is written against: each class
// binds to one widget of the dialog by id and offers the few operations the
// commands and the engine's output use.
//
// Threads: every call on the window's thread only; other threads reach the
// controls through the engine's front-end calls.
#include "platform/CString.h"
#include "platform/Types.h"

#include <QString>

class QAbstractButton;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QWidget;

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;
constexpr int LB_ERR = -1;

QString ToQString(const CString& text);
CString FromQString(const QString& text);

// A control bound to nothing yet answers as empty and ignores changes.
class CWnd {
public:
    QWidget* GetSafeHwnd() const { return m_pWidget; }
    void EnableWindow(BOOL bEnable);
    BOOL IsWindowEnabled() const;
    // Repaints the whole control, background included.
    void Invalidate();

protected:
    QWidget* m_pWidget = nullptr;
};

class CListBox : public CWnd {
public:
    void Attach(QListWidget* pList);
    // Appends at the end (the list is unsorted); the index of the new line.
    int AddString(const CString& text);
    // Puts the line before line index (at the end when index is the count);
    // the index of the new line.
    int InsertString(int index, const CString& text);
    int GetCount() const;
    // Removes the line; the count left, or LB_ERR for no such line.
    int DeleteString(int index);
    // Makes the line current and scrolls it into view; no highlight, as the
    // lines cannot be selected.
    int SetCurSel(int index);
    int GetCurSel() const;
    void ResetContent();
    CString GetText(int index) const;
    // The first line after nStartAfter (-1: from the top) that is text
    // exactly, or LB_ERR.
    int FindStringExact(int nStartAfter, const CString& text) const;

private:
    QListWidget* List() const;
};

class CEdit : public CWnd {
public:
    void Attach(QLineEdit* pEdit);
    void SetWindowText(const CString& text);
    CString GetWindowText() const;
    BOOL IsReadOnly() const;

private:
    QLineEdit* Edit() const;
};

class CButton : public CWnd {
public:
    void Attach(QAbstractButton* pButton);
    int GetCheck() const;
    void SetCheck(int nCheck);

private:
    QAbstractButton* Button() const;
};

class CProgressCtrl : public CWnd {
public:
    void Attach(QProgressBar* pBar);
    void SetRange(short nLower, short nUpper);
    int SetPos(int nPos);   // the previous position
    int GetPos() const;
    void GetRange(int& nLower, int& nUpper) const;

private:
    QProgressBar* Bar() const;
};
