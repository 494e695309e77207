/*
 * Adapts Qt widgets to the control classes the window uses. Each Attach stores its widget in the
 * shared m_pWidget, and a private accessor casts it back to the type it was attached with. Every
 * operation checks that pointer first, so a control bound to nothing, or to a null from a failed
 * lookup, answers 0, an empty string, unchecked or LB_ERR and changes nothing. Text passes between
 * CString and QString as UTF-16 units.
 */
#include "app/Controls.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>

QString ToQString(const CString& text)
{
    return QString::fromStdU16String(text.Units());
}

CString FromQString(const QString& text)
{
    return CString(text.toStdU16String());
}

void CWnd::EnableWindow(BOOL bEnable)
{
    // Any nonzero BOOL enables, not only TRUE.
    if (m_pWidget) m_pWidget->setEnabled(bEnable != FALSE);
}

BOOL CWnd::IsWindowEnabled() const
{
    // An unbound control reads as disabled.
    return m_pWidget && m_pWidget->isEnabled() ? TRUE : FALSE;
}

void CWnd::Invalidate()
{
    if (m_pWidget) m_pWidget->update();
}

// ---- CListBox

void CListBox::Attach(QListWidget* pList)
{
    m_pWidget = pList;
}

QListWidget* CListBox::List() const
{
    // The cast holds only because Attach stored a QListWidget; a null pointer stays null.
    return static_cast<QListWidget*>(m_pWidget);
}

int CListBox::AddString(const CString& text)
{
    if (!List()) return LB_ERR;
    List()->addItem(ToQString(text));
    // The list is unsorted, so the new line is the last one: with two lines already, this returns
    // 2.
    return List()->count() - 1;
}

int CListBox::InsertString(int index, const CString& text)
{
    // An index equal to the count is allowed and appends.
    if (!List() || index < 0 || index > List()->count()) return LB_ERR;
    List()->insertItem(index, ToQString(text));
    return index;
}

int CListBox::GetCount() const
{
    return List() ? List()->count() : 0;
}

int CListBox::FindStringExact(int nStartAfter, const CString& text) const
{
    for (int i = nStartAfter + 1; i < GetCount(); ++i) {
        if (GetText(i) == text) return i;
    }
    return LB_ERR;
}

int CListBox::DeleteString(int index)
{
    if (!List() || index < 0 || index >= List()->count()) return LB_ERR;
    // takeItem leaves the item to the caller, so it is deleted here.
    delete List()->takeItem(index);
    return List()->count();
}

int CListBox::SetCurSel(int index)
{
    if (!List() || index < 0 || index >= List()->count()) return LB_ERR;
    QListWidgetItem* item = List()->item(index);
    // NoSelection mode: the line becomes current without being highlighted.
    List()->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    List()->scrollToItem(item);
    return index;
}

int CListBox::GetCurSel() const
{
    // currentRow is -1 when no line is current, which matches LB_ERR.
    return List() ? List()->currentRow() : LB_ERR;
}

void CListBox::ResetContent()
{
    if (List()) List()->clear();
}

CString CListBox::GetText(int index) const
{
    // An out-of-range index answers the same as an empty line.
    if (!List() || index < 0 || index >= List()->count()) return CString();
    return FromQString(List()->item(index)->text());
}

// ---- CEdit

void CEdit::Attach(QLineEdit* pEdit)
{
    m_pWidget = pEdit;
}

QLineEdit* CEdit::Edit() const
{
    return static_cast<QLineEdit*>(m_pWidget);
}

void CEdit::SetWindowText(const CString& text)
{
    if (!Edit()) return;
    Edit()->setText(ToQString(text));
    // Show a long path from its start, as a box without auto-scroll does.
    Edit()->setCursorPosition(0);
}

CString CEdit::GetWindowText() const
{
    return Edit() ? FromQString(Edit()->text()) : CString();
}

BOOL CEdit::IsReadOnly() const
{
    return Edit() && Edit()->isReadOnly() ? TRUE : FALSE;
}

// ---- CButton

void CButton::Attach(QAbstractButton* pButton)
{
    m_pWidget = pButton;
}

QAbstractButton* CButton::Button() const
{
    return static_cast<QAbstractButton*>(m_pWidget);
}

int CButton::GetCheck() const
{
    return Button() && Button()->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

void CButton::SetCheck(int nCheck)
{
    // Any value other than BST_CHECKED unchecks the box.
    if (Button()) Button()->setChecked(nCheck == BST_CHECKED);
}

// ---- CProgressCtrl

void CProgressCtrl::Attach(QProgressBar* pBar)
{
    m_pWidget = pBar;
}

QProgressBar* CProgressCtrl::Bar() const
{
    return static_cast<QProgressBar*>(m_pWidget);
}

void CProgressCtrl::SetRange(short nLower, short nUpper)
{
    if (Bar()) Bar()->setRange(nLower, nUpper);
}

int CProgressCtrl::SetPos(int nPos)
{
    if (!Bar()) return 0;
    const int previous = Bar()->value();
    Bar()->setValue(nPos);
    return previous;
}

int CProgressCtrl::GetPos() const
{
    return Bar() ? Bar()->value() : 0;
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    // An unbound bar reports the range 0 to 0.
    nLower = Bar() ? Bar()->minimum() : 0;
    nUpper = Bar() ? Bar()->maximum() : 0;
}
