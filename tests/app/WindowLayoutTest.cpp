// The window as it first appears: caption, font, every control's place in
// dialog units, texts, styles, tab order and initial values.
#include "dialog/Resource.h"
#include "tests/app/WindowTestSupport.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One row per control. An IDC_STATIC row cannot be fetched by id, so it is matched by class name
// and text instead. Its four numbers are dialog units that ExpectedPixels turns into pixels with
// the window's font.
struct EXPECTED_CONTROL {
    int nId;            // IDC_STATIC: found by its kind and text
    const char* kind;   // Qt class name
    const char* text;
    int x, y, cx, cy;   // dialog units
};

// The template as the operator's manual draws it, kept apart from the
// program's own table so that a slip in either shows.
const EXPECTED_CONTROL kExpected[] = {
    {1, "QPushButton", "退出", 180, 181, 141, 21},
    {1000, "QListWidget", "", 15, 111, 158, 92},
    {IDC_STATIC, "QLabel", "遥控器升级文件路径及文件名:", 15, 22, 115, 16},
    {1003, "QLineEdit", "", 15, 39, 231, 12},
    {IDC_STATIC, "QLabel", "主机升级文件路径及文件名:", 15, 60, 113, 14},
    {1004, "QLineEdit", "", 15, 77, 231, 12},
    {IDC_STATIC, "QGroupBox", "升级文件", 7, 10, 318, 198},
    {1005, "QPushButton", "打开主机文件", 252, 72, 67, 24},
    {1006, "QPushButton", "打开遥控器文件", 251, 33, 67, 24},
    {1007, "QPushButton", "开始升级", 252, 123, 67, 45},
    {IDC_STATIC, "QGroupBox", "升级选项", 179, 111, 143, 64},
    {1010, "QCheckBox", "升级遥控器", 188, 127, 56, 10},
    {1011, "QCheckBox", "升级主机", 188, 142, 48, 10},
    {1012, "QCheckBox", "校验", 188, 157, 32, 10},
    {1013, "QProgressBar", "", 15, 219, 304, 16},
    {IDC_STATIC, "QGroupBox", "升级进度", 7, 210, 318, 32},
    {IDC_STATIC, "QGroupBox", "", 8, 97, 317, 9},
};

// QAbstractButton covers both the push buttons and the check boxes. A list widget or a progress
// bar falls through to an empty string, which is what the table gives for those rows. The last
// group box row matches a QGroupBox whose title is empty.
QString TextOf(const QWidget* widget)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    return QString();
}

// Looks only at direct children of the dialog and returns the first one whose exact class name and
// text match. Two static controls of the same kind and text would therefore both resolve to the
// first one, and a subclass never matches. Returns nullptr when nothing matches, which
// ExpectTemplateLayout turns into a fatal assertion.
const QWidget* FindStatic(const CPelorunDlg& dlg, const EXPECTED_CONTROL& expected)
{
    for (const QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (QString::fromLatin1(child->metaObject()->className()) == QLatin1String(expected.kind) &&
            TextOf(child) == QString::fromUtf8(expected.text))
            return child;
    }
    return nullptr;
}

// Horizontal unit: a quarter of the average width of the 52 Latin letters
// (rounded to a whole pixel); vertical unit: an eighth of the line height.
// Position and size are mapped each on its own.
QRect ExpectedPixels(const QFont& font, int x, int y, int cx, int cy)
{
    const QFontMetrics metrics(font);
    // Dividing by 26 and then halving with +1 rounds the 52-letter average to the nearest pixel.
    // For example, an advance of 364 gives 364/26 = 14 and (14+1)/2 = 7. An advance of 390 gives
    // 15 and then 8, which is 7.5 rounded up.
    const int avgWidth =
        (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 26 + 1) / 2;
    const int height = metrics.height();
    // With avgWidth 7, a width of 141 units is 141*7/4 = 246.75, which rounds to 247. With a line
    // height of 16, a height of 21 units is 21*16/8 = 42. Edges come from separately rounded
    // position and size, so a right edge can differ by a pixel from rounding x+cx.
    auto px = [&](int units) { return static_cast<int>(std::lround(units * avgWidth / 4.0)); };
    auto py = [&](int units) { return static_cast<int>(std::lround(units * height / 8.0)); };
    return QRect(px(x), py(y), px(cx), py(cy));
}

class WindowLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dlg = MakeIdleWindow(m_dir.Path("plr_bl.sav"));
        m_dlg->OnInitDialog();
    }

    // Members are destroyed in reverse order of declaration, so the window goes before the folder
    // that holds its settings file.
    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
};

TEST_F(WindowLayoutTest, CaptionFontAndFrame)
{
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "VelmoMZ40升级程序(新版本：V2.0)");
    const QFont font = m_dlg->font();
    EXPECT_EQ(font.pointSize(), 10);
    const QString family = QFontInfo(font).family();
    if (QFontDatabase::hasFamily(QStringLiteral("宋体"))) {
        EXPECT_EQ(family, QStringLiteral("宋体"));
    } else {
        // The stand-in must still write Chinese, or the window shows boxes.
        EXPECT_TRUE(QFontDatabase::writingSystems(family).contains(QFontDatabase::SimplifiedChinese))
            << family.toStdString();
    }
    // The frame keeps its title bar but has no close, system menu, minimize or maximize buttons.
    const Qt::WindowFlags flags = m_dlg->windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(m_dlg->windowIcon().isNull());
    // Only the size is compared here, using the template's 332 by 249 units.
    EXPECT_EQ(m_dlg->size(), ExpectedPixels(font, 0, 0, 332, 249).size());
}

// Every control in the window's font's dialog units, as the template says.
void ExpectTemplateLayout(const CPelorunDlg& dlg)
{
    // The font is read from the window at call time, so after FitToScreen has restored the font
    // the same table must hold again.
    const QFont font = dlg.font();
    for (const EXPECTED_CONTROL& expected : kExpected) {
        SCOPED_TRACE(std::string(expected.kind) + " " + std::to_string(expected.nId) + " " + expected.text);
        // For rows found by FindStatic, the class and text checks below cannot fail, but the
        // geometry check still applies.
        const QWidget* widget =
            expected.nId == IDC_STATIC ? FindStatic(dlg, expected) : dlg.GetDlgItem(expected.nId);
        // An ASSERT in a void helper returns only from this helper, so a missing control skips the
        // rows after it.
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), expected.kind);
        EXPECT_EQ(TextOf(widget).toStdString(), expected.text);
        // Exact pixel equality. Geometry is relative to the dialog because every control is a
        // direct child.
        EXPECT_EQ(widget->geometry(), ExpectedPixels(font, expected.x, expected.y, expected.cx, expected.cy));
    }
    EXPECT_EQ(dlg.size(), ExpectedPixels(font, 0, 0, 332, 249).size());
}

TEST_F(WindowLayoutTest, EveryControlSitsWhereTheTemplatePutsIt)
{
    ExpectTemplateLayout(*m_dlg);
}

// A high scale on a small screen: the dialog shrinks as a whole, every
// control and the font by one factor, and is placed inside the room it has.
TEST_F(WindowLayoutTest, ADialogTooBigForTheScreenShrinksToFitKeepingItsShape)
{
    const QSize before = m_dlg->size();
    // The geometry of every direct child is recorded before shrinking, so each control can be
    // compared with its full-size place afterwards.
    std::vector<std::pair<QWidget*, QRect>> placed;
    for (QWidget* child : m_dlg->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        placed.emplace_back(child, child->geometry());
    // The area offered is two thirds of the dialog in each direction and is offset from the
    // origin, so the check covers placement inside it and not only size.
    const QRect available(100, 40, before.width() * 2 / 3, before.height() * 2 / 3);

    m_dlg->FitToScreen(available);
    const QSize after = m_dlg->size();
    EXPECT_TRUE(available.contains(m_dlg->geometry()))
        << m_dlg->x() << "," << m_dlg->y() << " " << after.width() << "x" << after.height();
    const double dScale = double(after.width()) / before.width();
    EXPECT_LT(dScale, 2.0 / 3);
    EXPECT_NEAR(double(after.height()) / before.height(), dScale, 0.01);
    // For example, a scale of 0.6 must leave the font at 6.0 points, within 0.1.
    EXPECT_NEAR(m_dlg->font().pointSizeF(), 10 * dScale, 0.1);
    for (const auto& [widget, full] : placed) {
        const QRect now = widget->geometry();
        // Each edge may be off by 1.5 pixels. For example, a full x of 200 at scale 0.6 must land
        // between 118.5 and 121.5.
        EXPECT_NEAR(now.x(), full.x() * dScale, 1.5) << widget->metaObject()->className();
        EXPECT_NEAR(now.y(), full.y() * dScale, 1.5) << widget->metaObject()->className();
        EXPECT_NEAR(now.width(), full.width() * dScale, 1.5) << widget->metaObject()->className();
        EXPECT_NEAR(now.height(), full.height() * dScale, 1.5) << widget->metaObject()->className();
    }
    // Room again: back to the template's own size.
    m_dlg->FitToScreen(QRect(0, 0, 1920, 1080));
    // A second fit with ample room must give back exactly the template's size and layout, so the
    // shrinking is undone rather than compounded.
    EXPECT_EQ(m_dlg->size(), before);
    ExpectTemplateLayout(*m_dlg);
}

TEST_F(WindowLayoutTest, ADialogThatFitsStaysAsItIs)
{
    const QSize before = m_dlg->size();
    m_dlg->FitToScreen(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(m_dlg->size(), before);
    // The window was never moved, so a fit with room must leave it at the origin.
    EXPECT_EQ(m_dlg->pos(), QPoint(0, 0)) << "where the template puts it";
    EXPECT_EQ(m_dlg->font().pointSize(), 10);
}

TEST_F(WindowLayoutTest, LayoutScalesWithTheFont)
{
    // The same template in a font twice the size lands twice as far out
    // (within the rounding of whole pixels).
    const QFont small = m_dlg->font();
    QFont large = small;
    large.setPointSize(20);
    // This exercises only ExpectedPixels, not the dialog.
    const QRect a = ExpectedPixels(small, 180, 181, 141, 21);
    const QRect b = ExpectedPixels(large, 180, 181, 141, 21);
    // The bound is "more than one and a half times" rather than "exactly double" because rounding
    // to whole pixels and the font's metrics do not scale exactly. For example, a width of 247
    // requires more than 370.
    EXPECT_GT(b.width(), a.width() * 3 / 2);
    EXPECT_GT(b.top(), a.top() * 3 / 2);
}

TEST_F(WindowLayoutTest, TabOrderFollowsTheTemplate)
{
    // Control ids in the order the Tab key must reach them, starting from the first.
    const int kTabStops[] = {1, 1000, 1003, 1004, 1005, 1006, 1007, 1010, 1011, 1012};
    QWidget* widget = m_dlg->GetDlgItem(kTabStops[0]);
    for (size_t i = 1; i < std::size(kTabStops); ++i) {
        // Walks the focus chain, skipping every widget that does not take focus by Tab.
        do {
            widget = widget->nextInFocusChain();
        } while (widget && !(widget->focusPolicy() & Qt::TabFocus));
        EXPECT_EQ(widget, m_dlg->GetDlgItem(kTabStops[i])) << "tab stop " << i;
    }
    for (const int nId : {1013}) EXPECT_EQ(m_dlg->GetDlgItem(nId)->focusPolicy(), Qt::NoFocus);
    for (QLabel* label : m_dlg->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        EXPECT_EQ(label->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(m_dlg->focusWidget(), m_dlg->GetDlgItem(IDC_EXIT));
}

TEST_F(WindowLayoutTest, ControlsStartAsTheOperatorExpects)
{
    EXPECT_EQ(m_dlg->m_chkUpgradeRemote.GetCheck(), BST_CHECKED);
    EXPECT_EQ(m_dlg->m_chkUpgradeHost.GetCheck(), BST_UNCHECKED);
    EXPECT_EQ(m_dlg->m_chkVerify.GetCheck(), BST_CHECKED);
    EXPECT_FALSE(m_dlg->m_chkVerify.IsWindowEnabled());
    EXPECT_TRUE(m_dlg->m_chkUpgradeRemote.IsWindowEnabled());
    EXPECT_TRUE(m_dlg->m_chkUpgradeHost.IsWindowEnabled());

    // Both start at -1, so an out-parameter that GetRange never writes shows up as a failure.
    int nLower = -1, nUpper = -1;
    m_dlg->m_ctrlProgress.GetRange(nLower, nUpper);
    EXPECT_EQ(nLower, 0);
    EXPECT_EQ(nUpper, 100);
    EXPECT_EQ(m_dlg->m_ctrlProgress.GetPos(), 0);
    EXPECT_FALSE(qobject_cast<QProgressBar*>(m_dlg->GetDlgItem(IDC_PROGRESS))->isTextVisible());

    EXPECT_TRUE(m_dlg->m_editRemoteFile.IsReadOnly());
    EXPECT_TRUE(m_dlg->m_editHostFile.IsReadOnly());
    EXPECT_TRUE(m_dlg->m_editRemoteFile.GetWindowText().IsEmpty());
    EXPECT_TRUE(m_dlg->m_editHostFile.GetWindowText().IsEmpty());

    auto* list = qobject_cast<QListWidget*>(m_dlg->GetDlgItem(IDC_LIST_LOG));
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_FALSE(list->isSortingEnabled());
    EXPECT_EQ(m_dlg->m_listLog.GetCount(), 0);

    // Only IDC_EXIT may be the default button, and all four buttons start enabled.
    for (const int nId : {1, 1005, 1006, 1007}) {
        auto* button = qobject_cast<QPushButton*>(m_dlg->GetDlgItem(nId));
        EXPECT_EQ(button->isDefault(), nId == IDC_EXIT) << nId;
        EXPECT_TRUE(button->isEnabled()) << nId;
    }
    // The supervisor runs after initialisation even though the link is closed.
    EXPECT_TRUE(m_dlg->Core().Engine().IsSupervisorRunning());
}

TEST_F(WindowLayoutTest, NoFrameCoversAControl)
{
    // What the operator's click lands on: the group boxes are drawn around
    // the controls, never over them.
    for (const int nId : {1, 1000, 1003, 1004, 1005, 1006, 1007, 1010, 1011, 1012, 1013}) {
        QWidget* widget = m_dlg->GetDlgItem(nId);
        // childAt returns the deepest widget under the point, such as a list's viewport. The loop
        // climbs to the dialog's direct child, which must be the control itself and not a group
        // box stacked above it.
        QWidget* hit = m_dlg->childAt(widget->geometry().center());
        while (hit && hit->parentWidget() != m_dlg.get()) hit = hit->parentWidget();
        EXPECT_EQ(hit, widget) << nId;
    }
}

TEST_F(WindowLayoutTest, PathBoxesCannotBeTypedInto)
{
    // The window must be shown for focus and key events to reach the edit boxes.
    m_dlg->show();
    for (const int nId : {IDC_EDIT_REMOTE_FILE, IDC_EDIT_HOST_FILE}) {
        QWidget* edit = m_dlg->GetDlgItem(nId);
        edit->setFocus();
        QTest::keyClicks(edit, QStringLiteral("/tmp/x.JV"));
        EXPECT_TRUE(qobject_cast<QLineEdit*>(edit)->text().isEmpty()) << nId;
    }
}

} // namespace
