// The window's parts below the commands: the log list, command 1001, the
// exit pause, the pump that carries the other threads' work onto the
// window's thread, and the message boxes.
#include "app/AppIcon.h"
#include "dialog/Resource.h"
#include "app/ToolkitSetup.h"
#include "app/WindowMessageBox.h"
#include "app/WindowPump.h"
#include "engine/EngineTexts.h"
#include "tests/app/WindowTestSupport.h"

#include <QAbstractButton>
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

class WindowPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dlg = MakeIdleWindow(m_dir.Path("plr_bl.sav"));
        m_dlg->OnInitDialog();
        m_dlg->EndSupervisor();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    QListWidget* List() const { return qobject_cast<QListWidget*>(m_dlg->GetDlgItem(IDC_LIST_LOG)); }

    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
};

TEST_F(WindowPartsTest, TheNewestLineIsCurrentFromTheSecondLineOnAndInView)
{
    m_dlg->AddLogLine("first");
    EXPECT_EQ(List()->currentRow(), -1) << "a single line is not made current";
    m_dlg->AddLogLine("second");
    EXPECT_EQ(List()->currentRow(), 1);
    for (int i = 0; i < 60; ++i) m_dlg->AddLogLine(CString::Format("line %d", i));
    const int nLast = List()->count() - 1;
    EXPECT_EQ(nLast, 61);
    EXPECT_EQ(List()->currentRow(), nLast);
    EXPECT_TRUE(List()->selectedItems().isEmpty()) << "lines are never highlighted";
    const QRect lastLine = List()->visualItemRect(List()->item(nLast));
    EXPECT_TRUE(List()->viewport()->rect().intersects(lastLine)) << "the newest line is scrolled into view";
    EXPECT_FALSE(List()->viewport()->rect().intersects(List()->visualItemRect(List()->item(0))));
    // Lines stay in the order they were added.
    EXPECT_EQ(m_dlg->m_listLog.GetText(0).ToUtf8(), "first");
    EXPECT_EQ(m_dlg->m_listLog.GetText(nLast).ToUtf8(), "line 59");
}

TEST_F(WindowPartsTest, CommandOneThousandOneEmptiesTheLog)
{
    m_dlg->AddLogLine("a");
    m_dlg->AddLogLine("b");
    EXPECT_TRUE(m_dlg->OnCommand(IDC_CLEAR_LOG));
    EXPECT_EQ(m_dlg->m_listLog.GetCount(), 0);
    EXPECT_FALSE(m_dlg->OnCommand(4242)) << "no other command is mapped";
}

TEST_F(WindowPartsTest, ExitWithTheSupervisorEndedLeavesTheStateAndStillPauses)
{
    const BYTE nState = m_dlg->State();
    QElapsedTimer clock;
    clock.start();
    ClickButton(*m_dlg, IDC_EXIT);
    // A lower bound only: the pause never ends early, however busy the machine.
    EXPECT_GE(clock.elapsed(), m_dlg->m_nExitPauseMs);
    EXPECT_EQ(m_dlg->State(), nState);
    EXPECT_EQ(m_dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(m_dlg->isVisible());
}

TEST(WindowWhileModal, TheSupervisorIsServedWhileTheFileDialogIsOpen)
{
    CTempFolder dir;
    auto dlg = MakeIdleWindow(dir.Path("plr_bl.sav"));
    dlg->OnInitDialog();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    ASSERT_EQ(dlg->m_listLog.GetCount(), 0);

    // With no adapter the supervisor logs its search every cycle, waiting
    // each time for the window's thread: only the dialog's own loop can
    // serve it now.
    bool bServedWhileOpen = false;
    QElapsedTimer clock;
    clock.start();
    QTimer timer;
    timer.setInterval(5);
    // Looks in on each tick of the dialog's own loop, waiting for nothing itself.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        bServedWhileOpen = dlg->m_listLog.GetCount() > 0;
        if (bServedWhileOpen || clock.elapsed() > 5000) {
            timer.stop();
            dialog->reject();
        }
    });
    timer.start();
    ClickButton(*dlg, IDC_OPEN_HOST_FILE);
    EXPECT_TRUE(bServedWhileOpen);
    EXPECT_TRUE(dlg->IsSupervisorRunning());
}

TEST(WindowPump, NotificationsArriveInOrderOnTheWindowThread)
{
    QObject owner;
    std::vector<MSG> received;
    std::vector<bool> onOwnerThread;
    CWindowPump pump(&owner, [&](const MSG& msg) {
        received.push_back(msg);
        onOwnerThread.push_back(QThread::currentThread() == owner.thread());
    });
    std::thread poster([&] {
        for (UINT i = 0; i < 100; ++i) pump.PostMessage(WM_USER + 7, i, 1);
    });
    poster.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 100; }, 5000));
    for (UINT i = 0; i < 100; ++i) {
        EXPECT_EQ(received[i].message, WM_USER + 7);
        EXPECT_EQ(received[i].wParam, i);
        EXPECT_TRUE(onOwnerThread[i]);
    }
}

TEST(WindowPump, ACallRunsOnTheWindowThreadWhileTheCallerWaits)
{
    QObject owner;
    CWindowPump pump(&owner, [](const MSG&) {});
    std::atomic<bool> bRanOnOwner{false};
    std::atomic<BOOL> bResult{FALSE};
    std::atomic<bool> bReturned{false};
    std::thread caller([&] {
        bResult = pump.Call([&] { bRanOnOwner = QThread::currentThread() == owner.thread(); });
        bReturned = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return bReturned.load(); }, 5000));
    caller.join();
    EXPECT_TRUE(bResult.load());
    EXPECT_TRUE(bRanOnOwner.load());

    // On the window's own thread the call runs at once.
    bool bRan = false;
    EXPECT_TRUE(pump.Call([&] { bRan = true; }));
    EXPECT_TRUE(bRan);
}

TEST(WindowPump, ClosingReleasesAWaitingCallerWithoutRunningIt)
{
    QObject owner;
    CWindowPump pump(&owner, [](const MSG&) {});
    std::atomic<bool> bRan{false};
    std::atomic<int> nResult{-1};
    // The window's thread never pumps here, as when it is busy ending.
    std::thread caller([&] { nResult = pump.Call([&] { bRan = true; }); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (pump.WaitingCalls() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    const int nWaiting = pump.WaitingCalls();
    pump.CloseCalls();
    caller.join();
    ASSERT_EQ(nWaiting, 1) << "the caller never came to wait";
    EXPECT_EQ(nResult.load(), FALSE);
    EXPECT_FALSE(bRan.load());
    EXPECT_FALSE(pump.Call([] {})) << "closed for good";
    pump.Pump();
    EXPECT_FALSE(bRan.load()) << "a withdrawn call never runs later";
}

TEST(AppIcon, DrawnAtEverySizeTheDesktopAsksFor)
{
    for (const int nSize : APP_ICON_SIZES) {
        const QImage image = DrawAppIcon(nSize);
        EXPECT_EQ(image.size(), QSize(nSize, nSize));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << nSize << ": the rounded corner stays clear";
        EXPECT_EQ(qAlpha(image.pixel(nSize / 2, nSize / 4)), 255) << nSize << ": the picture fills the middle";
    }
    EXPECT_EQ(AppIcon().availableSizes().size(), static_cast<qsizetype>(std::size(APP_ICON_SIZES)));
}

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
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer.stop();
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->buttons();
        bModal = box->isModal();
        box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    const MessageBoxSink previous = SetMessageBoxSink(WindowMessageBoxSink());
    const int nResult = AfxMessageBox(CString("遥控器文件打开失败"), GetParam().type);
    SetMessageBoxSink(previous);

    EXPECT_EQ(nResult, IDOK);
    EXPECT_EQ(title, QApplication::applicationName());
    EXPECT_EQ(text.toStdString(), "遥控器文件打开失败");
    EXPECT_EQ(icon, GetParam().icon);
    EXPECT_EQ(buttons.size(), 1);
    EXPECT_TRUE(bModal);
}

TEST_F(WindowPartsTest, AMessageBoxCentresOnTheWindowAndSaysOkInChinese)
{
    m_dlg->move(40, 30);
    QPoint boxCentre, windowCentre;
    QString okText;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        timer.stop();
        boxCentre = box->frameGeometry().center();
        windowCentre = m_dlg->frameGeometry().center();
        okText = box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    timer.start();
    // The window is not the active one: the box still belongs to it.
    QWidget other;
    other.setGeometry(600, 500, 100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    const MessageBoxSink previous = SetMessageBoxSink(WindowMessageBoxSink(m_dlg.get()));
    AfxMessageBox(CString("主机升级文件打开失败"), MB_OK | MB_ICONWARNING);
    SetMessageBoxSink(previous);
    EXPECT_LE((boxCentre - windowCentre).manhattanLength(), 4)
        << boxCentre.x() << "," << boxCentre.y() << " vs " << windowCentre.x() << "," << windowCentre.y();
    EXPECT_EQ(okText.toStdString(), "确定");
}

TEST(ToolkitTranslation, LoadsQtsOwnChineseTexts)
{
    QCoreApplication* app = QCoreApplication::instance();
    EXPECT_TRUE(InstallToolkitTranslation(*app));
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
    CPelorunDlg dlg(std::make_unique<CClosedLink>(),
                    [&] {
                        ++nCycles;
                        return CString();
                    },
                    CString(dir.Path("plr_bl.sav")));
    dlg.OnInitDialog();
    auto* list = qobject_cast<QListWidget*>(dlg.GetDlgItem(IDC_LIST_LOG));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LogLines(dlg) == std::vector<std::string>{TEXT_SEARCHING_PORT}; }, 5000));
    int nChanges = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, [&] { ++nChanges; });
    QObject::connect(list->model(), &QAbstractItemModel::rowsRemoved, [&] { ++nChanges; });
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++nChanges; });
    const int nFrom = nCycles;
    ASSERT_TRUE(QTest::qWaitFor([&] { return nCycles >= nFrom + 5; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(nChanges, 0);
    EXPECT_EQ(LogLines(dlg), std::vector<std::string>{TEXT_SEARCHING_PORT});
    dlg.EndSupervisor();
}

} // namespace
