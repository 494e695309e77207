/*
 * Helpers shared by the window tests: they build an idle window over a closed link, read the log
 * list, answer modal file dialogs and message boxes, click buttons and move file bytes. A modal
 * dialog blocks inside the click or call that opens it, so the answering helpers must be called
 * first. Each one starts a 5 ms timer that polls for the active modal widget from within the
 * dialog's own event loop, acts once, then stops and deletes itself.
 */
#include "tests/app/WindowTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTreeView>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

// Settings are read from and written to the same path. The line source always returns an empty
// text, and a zero exit pause means closing never waits.
std::unique_ptr<CPelorunDlg> MakeIdleWindow(const std::string& settingsPath)
{
    WINDOW_SETUP setup;
    setup.settingsReadPath = setup.settingsWritePath = CString::FromUtf8(settingsPath);
    setup.nExitPauseMs = 0;
    return std::make_unique<CPelorunDlg>(std::make_unique<CClosedLink>(), [] { return CString(); },
                                         std::move(setup));
}

// Init runs before show. EXPECT is used rather than ASSERT because the helper returns a value.
std::unique_ptr<CPelorunDlg> ShowIdleWindow(const std::string& settingsPath)
{
    auto dlg = MakeIdleWindow(settingsPath);
    dlg->OnInitDialog();
    dlg->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    return dlg;
}

std::vector<std::string> LogLines(const CPelorunDlg& dlg)
{
    std::vector<std::string> lines;
    for (int i = 0; i < dlg.m_listLog.GetCount(); ++i) lines.push_back(dlg.m_listLog.GetText(i).ToUtf8());
    return lines;
}

namespace {

// Reads the widget-based file dialog's parts by object name; a part that is not found leaves its
// field at the default. The cancel button's rectangle is stored in global coordinates.
FILE_DIALOG_VIEW ViewOf(QFileDialog& dialog)
{
    FILE_DIALOG_VIEW view;
    if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        for (int i = 0; i < combo->count(); ++i) view.filters << combo->itemText(i);
    view.directory = dialog.directory().absolutePath();
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) {
            view.cancelText = cancel->text();
            view.cancelButton = QRect(cancel->mapToGlobal(QPoint(0, 0)), cancel->size());
        }
    view.frame = dialog.frameGeometry();
    if (auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        view.nNameColumnWidth = tree->header()->sectionSize(0);
        view.nSizeColumnWidth = tree->header()->sectionSize(1);
        view.listFont = tree->font();
    }
    return view;
}

} // namespace

// An empty path cancels the dialog; any other path is selected and then accepted. The answer is
// also recorded into whichever of pFilters and pView is non-null.
void AnswerNextFileDialog(const std::string& path, QStringList* pFilters, FILE_DIALOG_VIEW* pView)
{
    // The dialog opens inside the command's click, so the answer must wait
    // in the event loop for it.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    // Using the timer as the context object ties the connection's lifetime to the timer's.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, path, pFilters, pView] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        timer->deleteLater();
        const FILE_DIALOG_VIEW view = ViewOf(*dialog);
        if (pFilters) *pFilters = view.filters;
        if (pView) *pView = view;
        if (path.empty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    timer->start();
}

void OnNextMessageBox(std::function<void(QMessageBox& box)> look)
{
    // The box opens inside the call that shows it, so the look must wait in
    // the event loop for it.
    auto* timer = new QTimer(qApp);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, look = std::move(look)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Waits until the box is visible as well as modal, so the look sees it as shown.
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        look(*box);
    });
    timer->start();
}

void ClickButton(CPelorunDlg& dlg, int nId)
{
    auto* button = qobject_cast<QPushButton*>(dlg.GetDlgItem(nId));
    ASSERT_NE(button, nullptr) << "no push button " << nId;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Rejects whatever modal dialog appears during the click and reports whether any did.
bool ClickOpensADialog(CPelorunDlg& dlg, int nId)
{
    bool bDialogOpened = false;
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            bDialogOpened = true;
            dialog->reject();
        }
    });
    watch.start();
    ClickButton(dlg, nId);
    watch.stop();
    return bDialogOpened;
}

std::vector<BYTE> ReadFileBytes(const std::string& path)
{
    // A file that cannot be opened yields an empty vector.
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::vector<BYTE>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
