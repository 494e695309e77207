// The window's toolkit parts: the log list as the core fills it, the
// supervisor served while a modal dialog is open, the icon, the message
// boxes and their Chinese texts, and a search that repaints nothing.
#include "app/AppIcon.h"
#include "dialog/Resource.h"
#include "app/ToolkitSetup.h"
#include "app/WindowMessageBox.h"
#include "engine/EngineTexts.h"
#include "dialog/AppTexts.h"
#include "tests/app/WindowTestSupport.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Each test gets a shown, idle window whose settings live in its own temporary folder.
class WindowPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dlg = ShowIdleWindow(m_dir.Path("plr_bl.sav"));
    }

    // Returns null if the log control is not a QListWidget.
    QListWidget* List() const { return qobject_cast<QListWidget*>(m_dlg->GetDlgItem(IDC_LIST_LOG)); }
    // The lines as the core would hand them to the window.
    void Show(const std::vector<CString>& lines, size_t nUnchanged)
    {
        // The vector is the whole log. nUnchanged is how many leading rows the list already holds
        // and may keep; rows from that index on are replaced.
        static_cast<CWindowFace&>(*m_dlg).ShowLogLines(lines, nUnchanged);
    }

    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
};

TEST_F(WindowPartsTest, TheNewestLineIsCurrentFromTheSecondLineOnAndInView)
{
    m_dlg->Core().OnDialogEnding();   // no search to write over the lines
    std::vector<CString> lines{CString("first")};
    Show(lines, 0);
    EXPECT_EQ(List()->currentRow(), -1) << "a single line is not made current";
    lines.push_back(CString("second"));
    Show(lines, 1);
    EXPECT_EQ(List()->currentRow(), 1);
    // Each step keeps all but the newest line, so after 60 steps the list holds 62 lines and the
    // last row is 61.
    for (int i = 0; i < 60; ++i) {
        lines.push_back(CString::Format("line %d", i));
        Show(lines, lines.size() - 1);
    }
    const int nLast = List()->count() - 1;
    EXPECT_EQ(nLast, 61);
    EXPECT_EQ(List()->currentRow(), nLast);
    EXPECT_TRUE(List()->selectedItems().isEmpty()) << "lines are never highlighted";
    const QRect lastLine = List()->visualItemRect(List()->item(nLast));
    EXPECT_TRUE(List()->viewport()->rect().intersects(lastLine)) << "the newest line is scrolled into view";
    // The first row must be scrolled out of view; this holds only while 62 lines are taller than
    // the list.
    EXPECT_FALSE(List()->viewport()->rect().intersects(List()->visualItemRect(List()->item(0))));
    // Lines stay in the order they were added; a change below the kept rows
    // replaces only those.
    EXPECT_EQ(m_dlg->m_listLog.GetText(0).ToUtf8(), "first");
    EXPECT_EQ(m_dlg->m_listLog.GetText(nLast).ToUtf8(), "line 59");
    // Keeping one row and replacing the rest shrinks the list from 62 rows to 2.
    Show({CString("first"), CString("other")}, 1);
    EXPECT_EQ(LogLines(*m_dlg), (std::vector<std::string>{"first", "other"}));
}

TEST(WindowWhileModal, TheSupervisorIsServedWhileTheFileDialogIsOpen)
{
    CTempFolder dir;
    auto dlg = MakeIdleWindow(dir.Path("plr_bl.sav"));
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    // Nothing has been logged yet, so any line that appears later was logged while the dialog was
    // open.
    ASSERT_EQ(dlg->m_listLog.GetCount(), 0);

    // With no adapter the supervisor logs its search every cycle, waiting
    // each time for the window's thread: only the dialog's own loop can
    // serve it now.
    bool bServedWhileOpen = false;
    QElapsedTimer clock;
    clock.start();
    // The timer fires from the file dialog's nested event loop, because ClickButton does not
    // return until that dialog closes.
    QTimer timer;
    timer.setInterval(5);
    // Looks in on each tick of the dialog's own loop, waiting for nothing itself.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // Any line reaching the log while the dialog is up shows that the nested loop served the
        // supervisor's request.
        bServedWhileOpen = dlg->m_listLog.GetCount() > 0;
        // The test gives up after 5 seconds but still rejects the dialog, so the click returns and
        // the test can fail rather than hang.
        if (bServedWhileOpen || clock.elapsed() > 5000) {
            timer.stop();
            dialog->reject();
        }
    });
    timer.start();
    ClickButton(*dlg, IDC_OPEN_HOST_FILE);
    EXPECT_TRUE(bServedWhileOpen);
    EXPECT_TRUE(dlg->Core().Engine().IsSupervisorRunning());
}

// For a size of 32, the top-left pixel (0,0) must be fully transparent and pixel (16,8) fully
// opaque.
TEST(AppIcon, DrawnAtEverySizeTheDesktopAsksFor)
{
    for (const int nSize : APP_ICON_SIZES) {
        const QImage image = DrawAppIcon(nSize);
        EXPECT_EQ(image.size(), QSize(nSize, nSize));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << nSize << ": the rounded corner stays clear";
        EXPECT_EQ(qAlpha(image.pixel(nSize / 2, nSize / 4)), 255) << nSize << ": the picture fills the middle";
    }
    // The icon carries one image per listed size.
    EXPECT_EQ(AppIcon().availableSizes().size(), static_cast<qsizetype>(std::size(APP_ICON_SIZES)));
}

// A message box flag combination paired with the icon the toolkit box must show for it.
struct BOX_CASE {
    UINT type;
    QMessageBox::Icon icon;
};

class WindowMessageBoxTest : public ::testing::TestWithParam<BOX_CASE> {};

TEST_P(WindowMessageBoxTest, ModalOkCaptionedWithTheApplicationsName)
{
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QList<QAbstractButton*> buttons;
    bool bModal = false;
    // The handler is registered before the call because the box is modal and blocks until it is
    // answered.
    OnNextMessageBox([&](QMessageBox& box) {
        title = box.windowTitle();
        text = box.text();
        icon = box.icon();
        buttons = box.buttons();
        bModal = box.isModal();
        box.button(QMessageBox::Ok)->click();
    });
    // The window sink is installed only around the call, and the earlier sink is put back so later
    // tests see it unchanged.
    const MessageBoxSink previous = SetMessageBoxSink(WindowMessageBoxSink());
    const int nResult = AfxMessageBox(CString("遥控器文件打开失败"), GetParam().type);
    SetMessageBoxSink(previous);

    // Clicking Ok must come back as IDOK, and the box must carry exactly that one button.
    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(title, QApplication::applicationName());
    EXPECT_EQ(text.toStdString(), "遥控器文件打开失败");
    EXPECT_EQ(icon, GetParam().icon);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_TRUE(bModal);
}

// The question before leaving a half-written device: Yes and No in
// Chinese, No the default and Escape's answer.
TEST(WindowMessageBox, AQuestionAnswersYesOrNoWithNoTheDefault)
{
    // The same question is answered once with Yes and once with No.
    for (const bool bYes : {true, false}) {
        QString yesText, noText;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, escapeButton = QMessageBox::NoButton;
        OnNextMessageBox([&](QMessageBox& box) {
            yesText = box.button(QMessageBox::Yes)->text();
            noText = box.button(QMessageBox::No)->text();
            defaultButton = box.standardButton(box.defaultButton());
            escapeButton = box.standardButton(box.escapeButton());
            box.button(bYes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        // MB_DEFBUTTON2 makes the second button, No, the default, and Escape must give No as well.
        const int nAnswer = ShowWindowMessageBox(CString(TEXT_CONFIRM_LEAVE), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
                                                 nullptr);
        EXPECT_EQ(nAnswer, bYes ? IDYES : IDNO);
        EXPECT_EQ(defaultButton, QMessageBox::No);
        EXPECT_EQ(escapeButton, QMessageBox::No);
        EXPECT_FALSE(yesText.isEmpty());
        // Compared against the toolkit's untranslated English texts.
        EXPECT_NE(yesText, QStringLiteral("&Yes")) << "the toolkit's own texts are Chinese";
        EXPECT_NE(noText, QStringLiteral("&No"));
    }
}

TEST_F(WindowPartsTest, AMessageBoxCentresOnTheWindowAndSaysOkInChinese)
{
    // The window is moved so that its centre differs from the other window's.
    m_dlg->move(40, 30);
    QPoint boxCentre, windowCentre;
    QString okText;
    OnNextMessageBox([&](QMessageBox& box) {
        boxCentre = box.frameGeometry().center();
        windowCentre = m_dlg->frameGeometry().center();
        okText = box.button(QMessageBox::Ok)->text();
        box.button(QMessageBox::Ok)->click();
    });
    // The window is not the active one: the box still belongs to it.
    QWidget other;
    // The other window sits far from the dialog, so a box centred on it would fail the distance
    // check below.
    other.setGeometry(600, 500, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const MessageBoxSink previous = SetMessageBoxSink(WindowMessageBoxSink(m_dlg.get()));
    AfxMessageBox(CString("主机升级文件打开失败"), MB_OK | MB_ICONWARNING);
    SetMessageBoxSink(previous);
    // The box centre must be within 4 pixels (Manhattan distance) of the window's centre.
    EXPECT_LE((boxCentre - windowCentre).manhattanLength(), 4)
        << boxCentre.x() << "," << boxCentre.y() << " vs " << windowCentre.x() << "," << windowCentre.y();
    EXPECT_EQ(okText.toStdString(), "确定");
}

TEST(ToolkitTranslation, LoadsQtsOwnChineseTexts)
{
    QCoreApplication* app = QCoreApplication::instance();
    EXPECT_TRUE(InstallToolkitTranslation(*app));
    // Works only after the translation is installed; the check uses the toolkit's own context and
    // source text.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
}

INSTANTIATE_TEST_SUITE_P(Types, WindowMessageBoxTest,
                         ::testing::Values(BOX_CASE{MB_OK | MB_ICONWARNING, QMessageBox::Warning},
                                           BOX_CASE{MB_OK, QMessageBox::NoIcon}));

} // namespace

namespace {

// While nothing is found the search rewrites the same line every cycle;
// the list must not change (and so not repaint) after the first.
TEST(QuietSearch, TheSameSearchLineIsNotWrittenAgain)
{
    CTempFolder dir;
    std::atomic<int> nCycles{0};
    WINDOW_SETUP setup;
    setup.settingsReadPath = setup.settingsWritePath = CString(dir.Path("plr_bl.sav"));
    // The window is built directly here, with a line source that counts each call and always
    // returns an empty text, so the search never finds anything. Unlike MakeIdleWindow, this
    // leaves the exit pause at its default.
    CPelorunDlg dlg(std::make_unique<CClosedLink>(),
                    [&] {
                        ++nCycles;
                        return CString();
                    },
                    std::move(setup));
    dlg.OnInitDialog();
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(IDC_LIST_LOG));
    // Waits up to 5 seconds until the log holds exactly the one search line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines(dlg) == std::vector<std::string>{TEXT_SEARCHING_PORT}; }, 5000));
    int nChanges = 0;
    // Counts every insertion, removal and reset that happens after that first line.
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] { ++nChanges; });
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, [&] { ++nChanges; });
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++nChanges; });
    const int nFrom = nCycles;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nCycles >= nFrom + 5; }, 5000));
    // Delivers any updates queued by the last cycles before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(nChanges, 0);
    EXPECT_EQ(LogLines(dlg), std::vector<std::string>{TEXT_SEARCHING_PORT});
}

} // namespace
