// The window at scale 2 on a 1280x800 screen: its ctest entry sets
// QT_SCALE_FACTOR=2 and gives the offscreen platform a screen of that size,
// so the window has 640x400 of its own pixels, less than the dialog needs as
// designed. It must shrink as a whole, keep its shape and stay on screen,
// and so must the file dialog with its Cancel button.
#include "dialog/Resource.h"
#include "tests/app/WindowTestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SmallScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QScreen* pScreen = QGuiApplication::primaryScreen();
        ASSERT_NE(pScreen, nullptr);
        // Without this the cases below would pass on any roomy screen.
        ASSERT_EQ(pScreen->geometry().size(), QSize(640, 400)) << "the ctest entry sets the screen and the scale";
        ASSERT_DOUBLE_EQ(pScreen->devicePixelRatio(), 2.0);
        m_available = pScreen->availableGeometry();
        m_dlg = MakeIdleWindow(m_dir.Path("plr_bl.sav"));
        m_designed = m_dlg->size();   // laid out as the template says, not yet fitted
        m_dlg->OnInitDialog();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
    }

    void TearDown() override { m_dlg.reset(); }

    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
    QRect m_available;
    QSize m_designed;
};

TEST_F(SmallScreenTest, TheDialogShrinksToTheScreenKeepingItsShape)
{
    ASSERT_GT(m_designed.height(), m_available.height()) << "as designed it would not fit";
    const QRect frame = m_dlg->frameGeometry();
    EXPECT_TRUE(m_available.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                             << frame.height() << " on " << m_available.width() << "x"
                                             << m_available.height();
    const double dWidth = double(m_dlg->width()) / m_designed.width();
    const double dHeight = double(m_dlg->height()) / m_designed.height();
    EXPECT_LT(dWidth, 1.0);
    EXPECT_NEAR(dWidth, dHeight, 0.01) << "one factor for both sides";
}

// Shrunk with the dialog, not left where the full size put them.
TEST_F(SmallScreenTest, EveryControlIsOnTheScreen)
{
    const QList<QWidget*> children = m_dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    ASSERT_GE(children.size(), 17) << "every control of the template";
    for (QWidget* child : children) {
        const QRect onScreen(child->mapToGlobal(QPoint(0, 0)), child->size());
        EXPECT_TRUE(m_dlg->rect().contains(child->geometry())) << child->metaObject()->className();
        EXPECT_TRUE(m_available.contains(onScreen)) << child->metaObject()->className();
    }
}

TEST_F(SmallScreenTest, TheFileDialogAndItsCancelButtonAreOnTheScreen)
{
    FILE_DIALOG_VIEW view;
    AnswerNextFileDialog("", nullptr, &view);
    ClickButton(*m_dlg, IDC_OPEN_HOST_FILE);
    ASSERT_FALSE(view.frame.isEmpty()) << "no file dialog opened";
    EXPECT_TRUE(m_available.contains(view.frame)) << view.frame.x() << "," << view.frame.y() << " "
                                                  << view.frame.width() << "x" << view.frame.height();
    EXPECT_FALSE(view.cancelButton.isEmpty());
    EXPECT_TRUE(m_available.contains(view.cancelButton));
}

} // namespace
