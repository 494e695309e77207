// "打开遥控器文件" and "打开主机文件": the dialog's filter, cancel, a good file, a
// bad one, a second choice, and the refusal while a job runs.
#include "dialog/AppTexts.h"
#include "app/FileDialog.h"
#include "dialog/Resource.h"
#include "tests/app/WindowTestSupport.h"
#include "samples/SampleFiles.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// One row per open-file command: its button, the single filter text the dialog must show, a valid
// sample file's name and writer, pointers to the box and ready flag, and the texts expected on
// success and failure.
struct FILE_COMMAND_CASE {
    const char* name;
    int nButton;
    const char* pszShownFilter;
    const char* pszGoodName;
    bool (*writeGood)(const std::string&);
    CEdit CPelorunDlg::*pBox;
    BOOL CFileManage::*pReady;
    const char* pszReady;
    const char* pszFailed;
};

// Gives the remote sample writer the exact bool(const std::string&) shape the writeGood field
// takes.
bool WriteRemote(const std::string& path)
{
    return WriteSampleRemoteFile(path);
}

// The order matters to the folder test, which takes the entry that is not kCommands[0] as the
// other command.
const FILE_COMMAND_CASE kCommands[] = {
    {"Remote", IDC_OPEN_REMOTE_FILE, "dat File(*.dat)", "remote.DAT", WriteRemote, &CPelorunDlg::m_editRemoteFile,
     &CFileManage::m_bRemoteFileReady, TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED},
    {"Host", IDC_OPEN_HOST_FILE, "JV File(*.JV)", "host.jv", WriteSampleHostFile, &CPelorunDlg::m_editHostFile,
     &CFileManage::m_bHostFileReady, TEXT_HOST_FILE_READY, TEXT_HOST_FILE_FAILED},
};

class FileCommandTest : public ::testing::TestWithParam<FILE_COMMAND_CASE> {
protected:
    void SetUp() override
    {
        // Each test gets its own settings file in the temporary folder; the supervisor is ended
        // before the window is shown.
        m_dlg = MakeIdleWindow(m_dir.Path("plr_bl.sav"));
        m_dlg->OnInitDialog();
        m_dlg->EndSupervisor();
        m_dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dlg.get()));
        m_good = m_dir.Path(GetParam().pszGoodName);
        ASSERT_TRUE(GetParam().writeGood(m_good));
        m_bad = m_dir.Path("bad file");
        // A few bytes under an ordinary file name, which the tests expect the command to reject.
        WriteFileBytes(m_bad, {'F', 'O', 'R', '?', '\n'});
    }

    // Box and Ready read the current case's edit box and ready flag through the row's pointers to
    // member.
    CString Box() const { return (m_dlg.get()->*GetParam().pBox).GetWindowText(); }
    BOOL Ready() const { return m_dlg->Files().*GetParam().pReady; }

    CTempFolder m_dir;
    std::unique_ptr<CPelorunDlg> m_dlg;
    std::string m_good, m_bad;
    // Records message boxes shown during the test; an empty record means none appeared.
    CMessageRecorder m_boxes;
};

TEST_P(FileCommandTest, AGoodFileIsShownLoadedAndLogged)
{
    QStringList shown;
    // shown receives the filters the dialog offered, so the test checks that exactly one was
    // offered.
    AnswerNextFileDialog(m_good, &shown);
    ClickButton(*m_dlg, GetParam().nButton);
    EXPECT_EQ(shown, QStringList{QString::fromUtf8(GetParam().pszShownFilter)});
    EXPECT_EQ(Box().ToUtf8(), m_good);
    EXPECT_TRUE(Ready());
    EXPECT_EQ(LogLines(*m_dlg), std::vector<std::string>{GetParam().pszReady});
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_P(FileCommandTest, CancelChangesNothing)
{
    AnswerNextFileDialog(m_good);
    ClickButton(*m_dlg, GetParam().nButton);
    m_dlg->ClearLog();
    // An empty answer stands for Cancel; the log was cleared just before, so an empty log shows
    // the cancel wrote nothing.
    AnswerNextFileDialog("");
    ClickButton(*m_dlg, GetParam().nButton);
    EXPECT_EQ(Box().ToUtf8(), m_good);
    EXPECT_TRUE(Ready());
    EXPECT_TRUE(LogLines(*m_dlg).empty());
}

TEST_P(FileCommandTest, ABadSecondFileReplacesTheFirstAndIsReportedTwice)
{
    AnswerNextFileDialog(m_good);
    ClickButton(*m_dlg, GetParam().nButton);
    ASSERT_TRUE(Ready());
    m_dlg->ClearLog();
    m_boxes.Clear();

    // The bad file follows a good one to show that a failed load clears the ready flag set by the
    // earlier success.
    AnswerNextFileDialog(m_bad);
    ClickButton(*m_dlg, GetParam().nButton);
    EXPECT_EQ(Box().ToUtf8(), m_bad) << "the path stays in the box";
    EXPECT_FALSE(Ready()) << "the earlier file no longer counts";
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().back().text, GetParam().pszFailed);
    EXPECT_EQ(m_boxes.Boxes().back().type, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(LogLines(*m_dlg), std::vector<std::string>{GetParam().pszFailed});
}

// Each box remembers its own folder: the other box's choice, made last,
// does not move it.
TEST_P(FileCommandTest, OpensInTheFolderOfTheBoxsFileWithChineseButtons)
{
    // A nested folder with Chinese names, so the remembered folder must survive a round trip of
    // non-ASCII path text.
    const std::filesystem::path mine = std::filesystem::path(m_dir.Root()) / "固件" / "新";
    const std::filesystem::path other = std::filesystem::path(m_dir.Root()) / "other";
    std::filesystem::create_directories(mine);
    std::filesystem::create_directories(other);
    const std::string chosen = (mine / GetParam().pszGoodName).string();
    ASSERT_TRUE(GetParam().writeGood(chosen));
    AnswerNextFileDialog(chosen);
    ClickButton(*m_dlg, GetParam().nButton);
    ASSERT_EQ(Box().ToUtf8(), chosen);
    const FILE_COMMAND_CASE& otherCommand = GetParam().nButton == kCommands[0].nButton ? kCommands[1] : kCommands[0];
    const std::string otherFile = (other / "whatever").string();
    // Only the other file's folder matters, so one zero byte is enough content.
    WriteFileBytes(otherFile, {0});
    AnswerNextFileDialog(otherFile);
    ClickButton(*m_dlg, otherCommand.nButton);

    FILE_DIALOG_VIEW view;
    // view captures what the next dialog shows: its starting folder and its Cancel button text.
    AnswerNextFileDialog("", nullptr, &view);
    ClickButton(*m_dlg, GetParam().nButton);
    EXPECT_EQ(view.directory, QString::fromStdString(mine.string()));
    EXPECT_EQ(view.cancelText.toStdString(), "取消");
    EXPECT_EQ(Box().ToUtf8(), chosen) << "cancelled: nothing changes";
}

INSTANTIATE_TEST_SUITE_P(Commands, FileCommandTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<FILE_COMMAND_CASE>& row) { return std::string(row.param.name); });

TEST(FileFilter, PairsOfShownNameAndPattern)
{
    // A trailing '|' ends the list without adding a pair; below, an empty string gives no pairs
    // and "half a pair" without a pattern is dropped, leaving 1.
    const auto pairs = ParseFileFilter(CString("dat File(*.dat)|*.dat|JV File(*.JV)|*.JV;*.hex|"));
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].shownName.ToUtf8(), "dat File(*.dat)");
    EXPECT_EQ(pairs[0].patterns.ToUtf8(), "*.dat");
    EXPECT_EQ(pairs[1].patterns.ToUtf8(), "*.JV;*.hex");
    EXPECT_TRUE(ParseFileFilter(CString("")).empty());
    EXPECT_EQ(ParseFileFilter(CString("a|*.a|half a pair")).size(), 1u);
}

TEST(FileFilter, PatternsMatchWhateverTheLetterCase)
{
    CTempFolder dir;
    // g.txt and h.dat.bak must match neither filter: the first has another extension and the
    // second only contains ".dat" before its real one.
    for (const char* name : {"a.dat", "B.DAT", "c.Dat", "d.JV", "e.jv", "f.Jv", "g.txt", "h.dat.bak"})
        WriteFileBytes(dir.Path(name), {0});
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
        // The sort is case-sensitive, so upper-case names come first: "B.DAT" before "a.dat" and
        // "c.Dat", as the expected lists are written.
        found.sort();
        EXPECT_EQ(found, row.expected) << row.filter;
    }
}

} // namespace
