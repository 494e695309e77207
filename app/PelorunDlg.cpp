// The window itself: its controls from the template, its initialisation,
// the engine's output and the ways out.
#include "app/PelorunDlg.h"

#include "app/AppIcon.h"
#include "app/DialogFont.h"
#include "dialog/DialogTemplate.h"
#include "app/DialogUnits.h"
#include "dialog/Resource.h"
#include "engine/EngineTexts.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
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

CPelorunDlg::CPelorunDlg(std::unique_ptr<CSerialLink> port, std::function<CString()> portFinder,
                         const CString& settingsPath, QWidget* pParent)
    : QDialog(pParent),
      CUpgradeEngine(std::move(port), std::move(portFinder)),
      m_hIcon(AppIcon()),
      m_pump(this, [this](const MSG& msg) { DispatchSerialMessage(msg); }),
      m_settingsPath(settingsPath)
{
    CreateControls();
    DoDataExchange();
}

CPelorunDlg::~CPelorunDlg()
{
    // Before any of the window's data goes: the supervisor may be waiting
    // on this thread, and the reader posts into m_pump.
    m_jobRecord.OnClosing();
    EndSupervisor();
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
    m_ctrlProgress.SetPos(0);
    m_chkUpgradeRemote.SetCheck(BST_CHECKED);
    m_chkUpgradeHost.SetCheck(BST_UNCHECKED);
    m_chkVerify.SetCheck(BST_CHECKED);
    if (const QScreen* pScreen = screen()) FitToScreen(pScreen->availableGeometry());
    StartSupervisor();
    // After the supervisor has started, as the restore's log lines expect.
    LoadSettings();
    if (QWidget* exitButton = GetDlgItem(IDC_EXIT)) exitButton->setFocus(Qt::OtherFocusReason);
    return TRUE;
}

int CPelorunDlg::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

BOOL CPelorunDlg::OnCommand(int nId)
{
    switch (nId) {
    case IDC_EXIT: OnBnClickedExit(); return TRUE;
    case IDC_OPEN_REMOTE_FILE: OnBnClickedOpenRemoteFile(); return TRUE;
    case IDC_OPEN_HOST_FILE: OnBnClickedOpenHostFile(); return TRUE;
    case IDC_START_UPGRADE: OnBnClickedStartUpgrade(); return TRUE;
    case IDC_CLEAR_LOG: OnClearLog(); return TRUE;
    default: return FALSE;
    }
}

void CPelorunDlg::OnBnClickedExit()
{
    // A supervisor that has already ended leaves the state as it stands.
    RequestExit();
    Sleep(static_cast<DWORD>(m_nExitPauseMs));
    accept();
}

void CPelorunDlg::OnClearLog()
{
    m_bKeepLinkLost = false;
    m_nKeptRow = -1;
    m_listLog.ResetContent();
    m_listLog.Invalidate();
}

void CPelorunDlg::done(int nResult)
{
    // Escape and a close request come here without the exit state; the
    // supervisor is ended all the same, before the dialog lets go.
    m_jobRecord.OnClosing();
    EndSupervisor();
    m_pump.CloseMessages();
    QDialog::done(nResult);
}

void CPelorunDlg::FrontAppendLog(const CString& text)
{
    // The supervisor's search lines go above a kept failure, so it stays
    // the last thing the search shows.
    if (m_bInSupervisorCall && m_nKeptRow >= 0) {
        m_listLog.InsertString(m_nKeptRow++, text);
    } else {
        m_listLog.AddString(text);
    }
    const int nCount = m_listLog.GetCount();
    if (nCount > 1) m_listLog.SetCurSel(nCount - 1);
}

void CPelorunDlg::FrontClearLog()
{
    m_listLog.ResetContent();
    m_nKeptRow = -1;
    // The start command empties the log on this thread: the operator has
    // moved on from the failure.
    if (!m_bInSupervisorCall) {
        m_bKeepLinkLost = false;
        return;
    }
    KeepInterruptedJobInView();
}

// The search empties the log and writes its line every cycle; when the log
// already shows what that would leave, nothing changes and nothing repaints.
void CPelorunDlg::FrontResetLog(const CString& text)
{
    const int nCount = m_listLog.GetCount();
    const bool bSearchLineAlone = !m_bKeepLinkLost && nCount == 1;
    const bool bSearchLineAboveKept = m_bKeepLinkLost && nCount == 2 && m_nKeptRow == 1 &&
                                      m_listLog.GetText(1) == CString(TEXT_HOST_DISCONNECTED);
    if (m_bInSupervisorCall && !m_bJobRunning && (bSearchLineAlone || bSearchLineAboveKept) &&
        m_listLog.GetText(0) == text) {
        return;
    }
    CUpgradeEngine::FrontResetLog(text);
}

// The supervisor empties the log only while it searches; a job still
// running then has lost its link (the reader's failure, another or no
// adapter, a reply with no link), which the search would otherwise wipe
// from view, leaving a bar that reads like success.
void CPelorunDlg::KeepInterruptedJobInView()
{
    if (m_bJobRunning.exchange(false)) {
        m_bKeepLinkLost = true;
        m_ctrlProgress.SetPos(0);
    }
    if (m_bKeepLinkLost) m_nKeptRow = m_listLog.AddString(TEXT_HOST_DISCONNECTED);
}

void CPelorunDlg::OnEngineEvent(const ENGINE_NOTE& note)
{
    m_jobRecord.OnEngineEvent(note, Files(), PortInUse());
    switch (note.event) {
    case ENGINE_JOB_STARTED:
        m_bJobRunning = true;
        return;
    case ENGINE_JOB_ENDED:
        if (note.end == JOB_END_SUCCEEDED) {
            m_bJobRunning = HasJobsLeft();  // a second job follows
            return;
        }
        // A failure with the link kept is the job's own verdict, already
        // logged; one without a link is the interruption kept above.
        if (State() != STATE_FIND_PORT) m_bJobRunning = false;
        return;
    case ENGINE_FINISH_SENT:
        m_bJobRunning = false;
        return;
    default:
        return;
    }
}

void CPelorunDlg::FrontSetProgress(int nPos)
{
    m_ctrlProgress.SetPos(nPos);
}

BOOL CPelorunDlg::RunOnFrontThread(const std::function<void()>& fn)
{
    // Only the supervisor's log calls come this way.
    return m_pump.Call([this, &fn] {
        m_bInSupervisorCall = true;
        fn();
        m_bInSupervisorCall = false;
    });
}

void CPelorunDlg::CloseFrontThreadCalls()
{
    m_pump.CloseCalls();
}
