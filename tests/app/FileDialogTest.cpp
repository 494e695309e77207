// The toolkit's own file dialog behind "打开遥控器文件" and "打开主机文件":
// the filter the operator sees, its Chinese buttons, the folder it opens
// in, columns wide enough for Chinese names, and the chosen file reaching
// its box. What the commands decide is the window core's (tests/dialog).
#include "app/FileDialog.h"
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "samples/SampleFiles.h"
#include "tests/app/WindowTestSupport.h"

#include <QDir>
#include <QFontMetrics>
#include <QTest>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Like the command test's row but only what the dialog shows: button, filter text, a Chinese-named
// sample file and its box.
struct FILE_DIALOG_CASE {
    const char* name;
    int nButton;
    const char* pszShownFilter;
    const char* pszGoodName;
    bool (*writeGood)(const std::string&);
    CEdit CPelorunDlg::*pBox;
};

// Gives the remote sample writer the exact bool(const std::string&) shape the writeGood field
// takes.
bool WriteRemote(const std::string& path)
{
    return WriteSampleRemoteFile(path);
}

// The file names are Chinese so the chosen path in the box is checked with non-ASCII text.
const FILE_DIALOG_CASE kCommands[] = {
    {"Remote", IDC_OPEN_REMOTE_FILE, "dat File(*.dat)", "遥控器数据.DAT", WriteRemote, &CPelorunDlg::m_editRemoteFile},
    {"Host", IDC_OPEN_HOST_FILE, "JV File(*.JV)", "主机程序.jv", WriteSampleHostFile, &CPelorunDlg::m_editHostFile},
};

class FileDialogTest : public ::testing::TestWithParam<FILE_DIALOG_CASE> {
protected:
    void SetUp() override
    {
        // The window comes ready to click, with its settings file in the temporary folder.
        m_dlg = ShowIdleWindow(m_dir.Path("plr_bl.sav"));
    }
    CString Box() const { return (m_dlg.get()->*GetParam().pBox).GetWindowText(); }

    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
};

TEST_P(FileDialogTest, ShowsTheFilterAndPutsTheChosenFileInTheBox)
{
    const std::filesystem::path folder = std::filesystem::path(m_dir.Root()) / "固件";
    std::filesystem::create_directories(folder);
    const std::string chosen = (folder / GetParam().pszGoodName).string();
    // The file is written first so the command accepts it and the box keeps the path for the
    // second dialog.
    ASSERT_TRUE(GetParam().writeGood(chosen));
    QStringList shown;
    AnswerNextFileDialog(chosen, &shown);
    ClickButton(*m_dlg, GetParam().nButton);
    EXPECT_EQ(shown, QStringList{QString::fromUtf8(GetParam().pszShownFilter)});
    EXPECT_EQ(Box().ToUtf8(), chosen);

    FILE_DIALOG_VIEW view;
    // An empty answer cancels this second dialog after its view has been captured.
    AnswerNextFileDialog("", nullptr, &view);
    ClickButton(*m_dlg, GetParam().nButton);
    EXPECT_EQ(view.directory.toStdString(), folder.string()) << "it opens where the box's file is";
    EXPECT_EQ(view.cancelText.toStdString(), "取消");
    EXPECT_EQ(Box().ToUtf8(), chosen) << "cancelled: nothing changes";
}

// A long Chinese name and a size in the thousands of KiB are read whole.
TEST_P(FileDialogTest, ItsColumnsAreWideEnoughForChineseNames)
{
    FILE_DIALOG_VIEW view;
    AnswerNextFileDialog("", nullptr, &view);
    ClickButton(*m_dlg, GetParam().nButton);
    // Widths are measured with the dialog list's own font, so the check holds whatever font the
    // platform picks.
    const QFontMetrics metrics(view.listFont);
    EXPECT_GE(view.nNameColumnWidth, metrics.horizontalAdvance(QStringLiteral("遥控器升级数据文件（二〇二六年版）.dat")));
    EXPECT_GE(view.nSizeColumnWidth, metrics.horizontalAdvance(QStringLiteral("1,023.99 KiB")));
    // The wide columns must still leave the whole dialog within the screen's usable width.
    EXPECT_LE(view.frame.width(), m_dlg->screen()->availableGeometry().width());
}

INSTANTIATE_TEST_SUITE_P(Commands, FileDialogTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<FILE_DIALOG_CASE>& row) { return std::string(row.param.name); });

TEST(FileFilter, PatternsMatchWhateverTheLetterCase)
{
    CTempFolder dir;
    for (const char* name : {"a.dat", "B.DAT", "c.Dat", "d.JV", "e.jv", "f.Jv", "g.txt", "h.dat.bak"})
        dir.WriteBytes(name, {0});
    struct ROW {
        const char* filter;
        QStringList expected;
    };
    const ROW rows[] = {
        {FILTER_REMOTE_FILE, {"B.DAT", "a.dat", "c.Dat"}},
        {FILTER_HOST_FILE, {"d.JV", "e.jv", "f.Jv"}},
    };
    for (const ROW& row : rows) {
        const auto pairs = ParseFileFilter(CString(row.filter));
        ASSERT_EQ(pairs.size(), 1u);
        // Matched case-sensitively on purpose: the blindness is the pattern's own.
        QDir folder(QString::fromStdString(dir.Root()));
        QStringList found = folder.entryList({CaseBlindPattern(ToQString(pairs[0].patterns))},
                                             QDir::Files | QDir::CaseSensitive, QDir::Name);
        // The sort is case-sensitive, so "B.DAT" comes before "a.dat" and "c.Dat", matching the
        // expected order.
        found.sort();
        EXPECT_EQ(found, row.expected) << row.filter;
    }
}

} // namespace
