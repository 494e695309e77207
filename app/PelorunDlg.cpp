// The window itself: its controls from the template, its layout, and the
// face the window core draws and asks through.
#include "app/PelorunDlg.h"

#include "app/AppIcon.h"
#include "app/DialogFont.h"
#include "app/DialogUnits.h"
#include "app/FileDialog.h"
#include "app/WindowMessageBox.h"
#include "dialog/DialogTemplate.h"
#include "dialog/Resource.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QStyle>

#include <algorithm>

namespace {

// A dialog shrunk further than this could no longer be read.
constexpr double MIN_FIT_SCALE = 0.4;

QWidget* CreateWidget(const DLG_CONTROL& control, QWidget* pParent)
{
    const QString text = QString::fromUtf8(control.pszText);
    switch (control.kind) {
    case CTRL_DEFAULT_BUTTON:
    case CTRL_PUSH_BUTTON: {
        auto* button = new QPushButton(text, pParent);
        // A focused push button takes Enter; otherwise the default one does.
        button->setAutoDefault(true);
        button->setDefault(control.kind == CTRL_DEFAULT_BUTTON);
        return button;
    }
    case CTRL_LIST_BOX: {
        auto* list = new QListWidget(pParent);
        if (control.dwStyle & CS_NOSEL) list->setSelectionMode(QAbstractItemView::NoSelection);
        list->setVerticalScrollBarPolicy((control.dwStyle & CS_VSCROLL) ? Qt::ScrollBarAsNeeded
                                                                        : Qt::ScrollBarAlwaysOff);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setSortingEnabled(false);
        list->setUniformItemSizes(true);
        // The sunken edge the edits have: a one-pixel panel shows its light
        // side against nothing on a light dialog.
        if (control.dwStyle & CS_STATIC_EDGE) list->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        return list;
    }
    case CTRL_STATIC_LEFT: {
        auto* label = new QLabel(text, pParent);
        label->setAlignment(Qt::AlignLeft | ((control.dwStyle & CS_CENTER_VERT) ? Qt::AlignVCenter : Qt::AlignTop));
        return label;
    }
    case CTRL_EDIT: {
        auto* edit = new QLineEdit(text, pParent);
        edit->setReadOnly((control.dwStyle & CS_READONLY) != 0);
        return edit;
    }
    case CTRL_GROUP_BOX:
        return new QGroupBox(text, pParent);
    case CTRL_AUTO_CHECK_BOX:
        return new QCheckBox(text, pParent);
    case CTRL_PROGRESS: {
        auto* bar = new QProgressBar(pParent);
        bar->setTextVisible(false);
        return bar;
    }
    }
    return nullptr;
}

} // namespace

CPelorunDlg::CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder, WINDOW_SETUP setup,
                         QWidget* pParent)
    : QDialog(pParent),
      m_hIcon(AppIcon()),
      m_notifier(std::make_unique<QSocketNotifier>(m_wake.Fd(), QSocketNotifier::Read)),
      m_core(*this, std::move(port), std::move(portFinder), std::move(setup))
{
    CreateControls();
    DoDataExchange();
    // Reset before the core drains: a wake that lands after the drain sets
    // the event again, so nothing is left behind.
    connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
        m_wake.ResetEvent();
        m_core.OnWake();
    });
}

CPelorunDlg::~CPelorunDlg()
{
    m_core.OnDialogEnding();
}

void CPelorunDlg::CreateControls()
{
    const DLG_TEMPLATE& tmpl = PelorunDialogTemplate();
    setWindowTitle(QString::fromUtf8(tmpl.pszCaption));
    // A caption only: no system menu, so no close, minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    QWidget* pPrevious = nullptr;
    std::vector<QWidget*> groups;
    for (const DLG_CONTROL& control : tmpl.controls) {
        QWidget* widget = CreateWidget(control, this);
        m_placed.push_back(widget);
        widget->setEnabled((control.dwStyle & CS_DISABLED) == 0);
        widget->setFocusPolicy((control.dwStyle & CS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
        if (control.nId != IDC_STATIC) m_controls.insert(control.nId, widget);
        if (control.kind == CTRL_GROUP_BOX) groups.push_back(widget);
        if (control.dwStyle & CS_TABSTOP) {
            if (pPrevious) setTabOrder(pPrevious, widget);
            pPrevious = widget;
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            const int nId = control.nId;
            connect(button, &QPushButton::clicked, this, [this, nId] { OnCommand(nId); });
        }
    }
    // Group boxes frame the controls; under them they would take their clicks.
    for (QWidget* group : groups) group->lower();
    m_templateFont = DialogFont(QString::fromUtf8(tmpl.pszFontFace), tmpl.nPointSize);
    LayOut(1.0);
    move(MapDialogRect(tmpl.x, tmpl.y, 0, 0, DialogBaseUnits(font())).topLeft());
}

namespace {

QRect Scaled(const QRect& r, double dScale)
{
    return QRect(qRound(r.x() * dScale), qRound(r.y() * dScale), qRound(r.width() * dScale),
                 qRound(r.height() * dScale));
}

} // namespace

// Dialog units in the template's font, then the whole picture scaled: a
// dialog that must shrink keeps its proportions exactly, which a smaller
// font's whole-pixel units would not.
void CPelorunDlg::LayOut(double dScale)
{
    const DLG_TEMPLATE& tmpl = PelorunDialogTemplate();
    const DIALOG_BASE_UNITS base = DialogBaseUnits(m_templateFont);
    QFont scaledFont = m_templateFont;
    if (dScale != 1.0) scaledFont.setPointSizeF(m_templateFont.pointSizeF() * dScale);
    setFont(scaledFont);
    setFixedSize(Scaled(MapDialogRect(0, 0, tmpl.cx, tmpl.cy, base), dScale).size());
    for (size_t i = 0; i < m_placed.size(); ++i) {
        const DLG_CONTROL& control = tmpl.controls[i];
        m_placed[i]->setGeometry(Scaled(MapDialogRect(control.x, control.y, control.cx, control.cy, base), dScale));
    }
}

QSize CPelorunDlg::FrameAllowance() const
{
    const QSize frame = frameGeometry().size() - size();
    if (frame.width() > 0 || frame.height() > 0) return frame;
    // Not yet framed by the window manager: a caption bar and thin borders.
    const int nBorder = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
    return QSize(nBorder, nBorder + style()->pixelMetric(QStyle::PM_TitleBarHeight));
}

void CPelorunDlg::FitToScreen(const QRect& available)
{
    const QSize allowance = FrameAllowance();
    const QSize room = available.size() - allowance;
    const DLG_TEMPLATE& tmpl = PelorunDialogTemplate();
    const QSize full = MapDialogRect(0, 0, tmpl.cx, tmpl.cy, DialogBaseUnits(m_templateFont)).size();
    const double dFit = std::min(double(room.width()) / full.width(), double(room.height()) / full.height());
    LayOut(std::clamp(dFit, MIN_FIT_SCALE, 1.0));
    // Placed where the template says, pulled back inside the screen.
    const QSize outer = size() + allowance;
    QPoint topLeft = pos();
    topLeft.setX(std::max(available.left(), std::min(topLeft.x(), available.right() + 1 - outer.width())));
    topLeft.setY(std::max(available.top(), std::min(topLeft.y(), available.bottom() + 1 - outer.height())));
    move(topLeft);
}

void CPelorunDlg::DoDataExchange()
{
    m_listLog.Attach(qobject_cast<QListWidget*>(GetDlgItem(IDC_LIST_LOG)));
    m_editRemoteFile.Attach(qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_REMOTE_FILE)));
    m_editHostFile.Attach(qobject_cast<QLineEdit*>(GetDlgItem(IDC_EDIT_HOST_FILE)));
    m_chkUpgradeRemote.Attach(qobject_cast<QCheckBox*>(GetDlgItem(IDC_CHECK_UPGRADE_REMOTE)));
    m_chkUpgradeHost.Attach(qobject_cast<QCheckBox*>(GetDlgItem(IDC_CHECK_UPGRADE_HOST)));
    m_chkVerify.Attach(qobject_cast<QCheckBox*>(GetDlgItem(IDC_CHECK_VERIFY)));
    m_ctrlProgress.Attach(qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS)));
}

QWidget* CPelorunDlg::GetDlgItem(int nId) const
{
    return m_controls.value(nId, nullptr);
}

BOOL CPelorunDlg::OnInitDialog()
{
    if (m_bInitialised) return TRUE;
    m_bInitialised = true;
    setWindowIcon(m_hIcon);
    m_ctrlProgress.SetRange(0, 100);
    if (const QScreen* pScreen = screen()) FitToScreen(pScreen->availableGeometry());
    m_core.OnInitDialog();
    if (QWidget* exitButton = GetDlgItem(IDC_EXIT)) exitButton->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

int CPelorunDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CPelorunDlg::reject()
{
    m_core.OnCommand(IDCANCEL);
}

void CPelorunDlg::done(int nResult)
{
    // Whatever ends the dialog, the engine's threads end first.
    m_core.OnDialogEnding();
    QDialog::done(nResult);
}

void CPelorunDlg::EndDialog(int nResult)
{
    QDialog::done(nResult == IDOK ? QDialog::Accepted : QDialog::Rejected);
}

void CPelorunDlg::ShowLogLines(const std::vector<CString>& lines, size_t nUnchanged)
{
    while (m_listLog.GetCount() > static_cast<int>(nUnchanged)) m_listLog.DeleteString(m_listLog.GetCount() - 1);
    for (size_t i = nUnchanged; i < lines.size(); ++i) m_listLog.AddString(lines[i]);
    // From the second line on the newest is current, and so in view.
    const int nCount = m_listLog.GetCount();
    if (nCount > 1) m_listLog.SetCurSel(nCount - 1);
}

void CPelorunDlg::SetProgressPos(int nPos)
{
    m_ctrlProgress.SetPos(nPos);
}

void CPelorunDlg::SetBoxText(int nId, const CString& text)
{
    (nId == IDC_EDIT_REMOTE_FILE ? m_editRemoteFile : m_editHostFile).SetWindowText(text);
}

BOOL CPelorunDlg::IsTicked(int nId) const
{
    const CButton& box = nId == IDC_CHECK_UPGRADE_REMOTE ? m_chkUpgradeRemote
                         : nId == IDC_CHECK_UPGRADE_HOST ? m_chkUpgradeHost
                                                         : m_chkVerify;
    return box.GetCheck() == BST_CHECKED;
}

void CPelorunDlg::SetTicked(int nId, BOOL bTicked)
{
    CButton& box = nId == IDC_CHECK_UPGRADE_REMOTE ? m_chkUpgradeRemote
                   : nId == IDC_CHECK_UPGRADE_HOST ? m_chkUpgradeHost
                                                   : m_chkVerify;
    box.SetCheck(bTicked ? BST_CHECKED : BST_UNCHECKED);
}

BOOL CPelorunDlg::ChooseFile(const char* pszFilter, const CString& folder, CString& path)
{
    CFileDialog dialog(TRUE, CString(), CString(), 0, pszFilter, this);
    dialog.SetInitialFolder(folder);
    if (dialog.DoModal() != IDOK) return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

int CPelorunDlg::ShowMessageBox(const CString& text, UINT type)
{
    // The sink's way: a box asked for from another thread is queued there.
    return WindowMessageBoxSink(this)(text, type);
}

void CPelorunDlg::WakeWindowThread()
{
    m_wake.SetEvent();
}
