// The window's commands as the core carries them: the start command's
// refusals in their order, the two file commands, the settings saved at
// every press and restored at the start, the clear and the exit.
#include "tests/dialog/CoreTestSupport.h"
#include "tests/dialog/SettingsBytes.h"

#include <filesystem>

namespace {

// Reads the whole file as text and returns its bytes unchanged.
std::vector<BYTE> FileBytes(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    return std::vector<BYTE>(text.begin(), text.end());
}

// ---- 开始升级 ----------------------------------------------------------------

struct START_CASE {
    // Each row sets the three tick boxes and whether the remote file is loaded from settings. No
    // row loads a host file, and no adapter is ever present.
    const char* name;
    bool bRemoteTicked, bHostTicked, bVerifyTicked;
    bool bRemoteLoaded;
    const char* pszRefusal;
};

// The rows fix the order of the checks. The first row fails on the remote file even though the
// host file and the connection are missing too, so that check comes first. The second row fails on
// the host file though unconnected, and the last is refused only for the missing connection.
const START_CASE kStartCases[] = {
    {"RemoteFileMissing", true, true, true, false, TEXT_SELECT_REMOTE_FILE},
    {"HostFileMissing", true, true, true, true, TEXT_SELECT_HOST_FILE},
    {"NothingChosen", false, false, false, true, TEXT_CHOOSE_ITEMS},
    {"NotConnected", true, false, true, true, TEXT_CONNECT_HOST_FIRST},
};

class StartRefusalTest : public CoreTest, public ::testing::WithParamInterface<START_CASE> {};

// A refusal is the log's only line, and the search that follows keeps it
// in view below its own line until the next start or clear.
TEST_P(StartRefusalTest, SaysWhyAloneAndTheSearchKeepsIt)
{
    const START_CASE& c = GetParam();
    // With no adapter, the port search keeps running and logging TEXT_SEARCHING_PORT, and no
    // connection can be made.
    m_bAdapterPresent = false;
    MakeCore(SETTINGS_PATHS{c.bRemoteLoaded ? CString::FromUtf8(WriteRemote()) : CString(), CString()});
    ASSERT_TRUE(LogBecomes({TEXT_SEARCHING_PORT}));
    // The bar is set by hand so the test can see whether the refusal touches it.
    m_face.m_nProgress = 55;
    m_face.m_ticks = {{IDC_CHECK_UPGRADE_REMOTE, c.bRemoteTicked},
                      {IDC_CHECK_UPGRADE_HOST, c.bHostTicked},
                      {IDC_CHECK_VERIFY, c.bVerifyTicked}};
    m_core->OnCommand(IDC_START_UPGRADE);
    // Right after the press the log holds only the refusal, so the press emptied the log before
    // writing it.
    EXPECT_EQ(m_face.m_lines, LINES{c.pszRefusal});
    EXPECT_EQ(m_face.m_nProgress, 55) << "a refusal leaves the bar";
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, c.pszRefusal})) << ::testing::PrintToString(m_face.m_lines);
    const int nDraws = m_face.m_nLogDraws;
    PumpFor(50);
    // The search keeps running, but while the log text is unchanged it must not redraw it. The
    // draw count is the proof.
    EXPECT_EQ(m_face.m_nLogDraws, nDraws) << "the search draws nothing while it shows the same";
    m_core->OnCommand(IDC_CLEAR_LOG);
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT})) << "a clear forgets it";
}

INSTANTIATE_TEST_SUITE_P(Presses, StartRefusalTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<START_CASE>& row) { return std::string(row.param.name); });

// While a job runs, a press is refused as busy and the job's own line stays
// in view, however often the operator presses.
TEST_F(CoreTest, ABusyPressLeavesTheRunningJobInView)
{
    // The fake device is set to answer three blocks. The test waits until a fourth has been sent,
    // so the job is still running when the presses come.
    m_device.nBlocksAnswered = 3;
    MakeCore(SETTINGS_PATHS{CString(), CString::FromUtf8(WriteHost())});
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    Tick(false, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return m_device.nBlocks > 3; }));
    for (int press = 0; press < 3; ++press) m_core->OnCommand(IDC_START_UPGRADE);
    // Three busy presses leave a single busy line under the job's start line.
    EXPECT_EQ(m_face.m_lines, (LINES{TEXT_HOST_STARTED, TEXT_UPGRADE_BUSY}));
    EXPECT_TRUE(m_core->Engine().IsJobChosen(JOB_HOST)) << "the job goes on";
}

TEST_F(CoreTest, AnAcceptedStartEmptiesTheLogAndSetsTheBarToNought)
{
    MakeCore(SETTINGS_PATHS{CString(), CString::FromUtf8(WriteHost())});
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    m_face.m_nProgress = 55;
    Tick(false, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    // An accepted start empties the log and zeroes the bar before the job runs. Success then
    // brings the bar to 100.
    EXPECT_TRUE(m_face.m_lines.empty());
    EXPECT_EQ(m_face.m_nProgress, 0);
    EXPECT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_SUCCEEDED); }));
    EXPECT_EQ(m_face.m_nProgress, 100);
}

// ---- The file commands -----------------------------------------------------------

struct FILE_CASE {
    const char* name;
    int nButton;
    int nBox;
    const char* pszFilter;
    const char* pszGoodName;
    bool (*writeGood)(const std::string& path);
    const char* pszReady;
    const char* pszFailed;
    // A pointer to the CFileManage flag that this command's successful load sets.
    BOOL CFileManage::*pReady;
};

// Adapts the remote sample writer to the bool(const std::string&) pointer the table holds.
bool WriteRemoteFile(const std::string& path)
{
    return WriteSampleRemoteFile(path);
}

// The good file names use non-ASCII characters, so paths travel as UTF-8 through the dialog, box
// and loader.
const FILE_CASE kFileCases[] = {
    {"Remote", IDC_OPEN_REMOTE_FILE, IDC_EDIT_REMOTE_FILE, FILTER_REMOTE_FILE, "遥控器.DAT", WriteRemoteFile,
     TEXT_REMOTE_FILE_READY, TEXT_REMOTE_FILE_FAILED, &CFileManage::m_bRemoteFileReady},
    {"Host", IDC_OPEN_HOST_FILE, IDC_EDIT_HOST_FILE, FILTER_HOST_FILE, "主机.jv", WriteSampleHostFile,
     TEXT_HOST_FILE_READY, TEXT_HOST_FILE_FAILED, &CFileManage::m_bHostFileReady},
};

class FileCommandTest : public CoreTest, public ::testing::WithParamInterface<FILE_CASE> {
protected:
    void SetUp() override
    {
        m_bAdapterPresent = false;
        MakeCore();
        m_good = m_dir.Path(GetParam().pszGoodName);
        ASSERT_TRUE(GetParam().writeGood(m_good));
        // Not a file of either kind: a load fails on its first check.
        m_bad = m_dir.WriteText("bad file", "not an upgrade file\n");
    }
    void Choose(const std::optional<std::string>& answer)
    {
        // Queues the fake dialog's next answer, where an empty optional means a cancel, then
        // presses the command's button.
        m_face.m_fileAnswers.push_back(answer);
        m_core->OnCommand(GetParam().nButton);
    }
    std::string Box() const { return m_core->BoxText(GetParam().nBox).ToUtf8(); }
    // Reads this command's ready flag through the member pointer in its row.
    BOOL Ready() const { return m_core->Engine().Files().*GetParam().pReady; }

    std::string m_good, m_bad;
};

TEST_P(FileCommandTest, AGoodFileIsShownLoadedAndLogged)
{
    Choose(m_good);
    // The dialog offered exactly this file kind's filter. The path then shows both in the core's
    // box and on the face, with one ready line and no message box.
    EXPECT_EQ(m_face.m_filters, std::vector<std::string>{GetParam().pszFilter});
    EXPECT_EQ(Box(), m_good);
    EXPECT_EQ(m_face.m_boxes[GetParam().nBox], m_good);
    EXPECT_TRUE(Ready());
    EXPECT_EQ(m_face.m_lines, LINES{GetParam().pszReady});
    EXPECT_TRUE(m_face.m_shown.empty());
}

TEST_P(FileCommandTest, CancelChangesNothing)
{
    Choose(m_good);
    // The log is cleared first so that any line the cancel wrote would show. The box and the flag
    // must stay as they were.
    m_core->OnCommand(IDC_CLEAR_LOG);
    Choose(std::nullopt);
    EXPECT_EQ(Box(), m_good);
    EXPECT_TRUE(Ready());
    EXPECT_TRUE(m_face.m_lines.empty());
}

// The path stays, the earlier file no longer counts, the operator is told
// in a box and in the log, with the loader's reason under it, and the
// search keeps both lines in view.
TEST_P(FileCommandTest, ABadSecondFileIsReportedWithItsReasonAndStaysInView)
{
    Choose(m_good);
    ASSERT_TRUE(Ready());
    m_core->OnCommand(IDC_CLEAR_LOG);
    Choose(m_bad);
    EXPECT_EQ(Box(), m_bad);
    EXPECT_FALSE(Ready());
    ASSERT_EQ(m_face.m_shown.size(), 1u);
    EXPECT_EQ(m_face.m_shown.back().text, GetParam().pszFailed);
    // A failed load raises one warning box with the failure text.
    EXPECT_EQ(m_face.m_shown.back().type, MB_OK | MB_ICONWARNING);
    ASSERT_EQ(m_face.m_lines.size(), 2u) << ::testing::PrintToString(m_face.m_lines);
    EXPECT_EQ(m_face.m_lines[0], GetParam().pszFailed);
    // rfind(x, 0) == 0 checks that the second line begins with the loader's reason prefix.
    EXPECT_EQ(m_face.m_lines[1].rfind(TEXT_LOAD_REASON, 0), 0u) << m_face.m_lines[1];
    const LINES shown = m_face.m_lines;
    LINES expected{TEXT_SEARCHING_PORT};
    expected.insert(expected.end(), shown.begin(), shown.end());
    // The next search line goes above both lines and leaves them in view.
    EXPECT_TRUE(LogBecomes(expected)) << ::testing::PrintToString(m_face.m_lines);
}

// A dialog opens where this box's file is; with the box empty, where the
// other box's file is: the next file is usually beside it.
TEST_P(FileCommandTest, OpensInTheFolderOfItsFileElseOfTheOtherOne)
{
    namespace fs = std::filesystem;
    // The test's own folder is two levels deep with non-ASCII names, beside a separate folder for
    // the other command's file.
    const fs::path mine = PathFromUtf8(m_dir.Root()) / PathFromUtf8("固件") / PathFromUtf8("新");
    const fs::path other = PathFromUtf8(m_dir.Root()) / "other";
    fs::create_directories(mine);
    fs::create_directories(other);
    // Picks the table's other row, so the file is loaded through the other command.
    const FILE_CASE& otherCommand = GetParam().nButton == kFileCases[0].nButton ? kFileCases[1] : kFileCases[0];
    const std::string otherFile = PathUtf8(other / PathFromUtf8(otherCommand.pszGoodName));
    ASSERT_TRUE(otherCommand.writeGood(otherFile));
    m_face.m_fileAnswers.push_back(otherFile);
    m_core->OnCommand(otherCommand.nButton);

    // The same folder, however its separators are spelled.
    const auto sameFolder = [](const std::string& shown, const fs::path& folder) {
        return PathFromUtf8(shown).lexically_normal() == folder.lexically_normal();
    };
    // With this box empty, the cancelled dialog must have opened in the other file's folder.
    Choose(std::nullopt);
    EXPECT_TRUE(sameFolder(m_face.m_folders.back(), other)) << m_face.m_folders.back() << ": this box is empty";
    const std::string chosen = PathUtf8(mine / PathFromUtf8(GetParam().pszGoodName));
    ASSERT_TRUE(GetParam().writeGood(chosen));
    Choose(chosen);
    // Once this box holds a file, the next dialog opens in that file's folder. The cancel leaves
    // the box unchanged.
    Choose(std::nullopt);
    EXPECT_TRUE(sameFolder(m_face.m_folders.back(), mine)) << m_face.m_folders.back();
    EXPECT_EQ(Box(), chosen) << "cancelled: nothing changes";
}

INSTANTIATE_TEST_SUITE_P(Commands, FileCommandTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FILE_CASE>& row) { return std::string(row.param.name); });

// A job holds the images: a file command neither asks for a file nor loads.
TEST_F(CoreTest, AFileCommandDuringAJobIsRefusedAsBusy)
{
    // The fake device answers two blocks, so the job is still running when the file command comes.
    m_device.nBlocksAnswered = 2;
    const std::string host = WriteHost();
    MakeCore(SETTINGS_PATHS{CString(), CString::FromUtf8(host)});
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    Tick(false, true);
    m_core->OnCommand(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return m_device.nBlocks > 2; }));
    m_face.m_fileAnswers.push_back(WriteHost("other.JV"));
    m_core->OnCommand(IDC_OPEN_HOST_FILE);
    // No filter was recorded, so no dialog opened. The host box keeps the job's file, and the busy
    // line comes last.
    EXPECT_TRUE(m_face.m_filters.empty()) << "no dialog";
    EXPECT_EQ(m_core->BoxText(IDC_EDIT_HOST_FILE).ToUtf8(), host);
    EXPECT_EQ(m_face.m_lines.back(), TEXT_UPGRADE_BUSY);
}

// ---- The settings ---------------------------------------------------------------

TEST_F(CoreTest, EveryPressSavesTheBoxesAsTheyStand)
{
    m_bAdapterPresent = false;
    // The remote name holds a space and non-ASCII characters. The host file is deliberately
    // unloadable, yet its path must still be saved.
    const std::string remote = WriteRemote("遥控器 数据.dat");
    MakeCore();
    m_face.m_fileAnswers.push_back(remote);
    m_core->OnCommand(IDC_OPEN_REMOTE_FILE);
    m_face.m_fileAnswers.push_back(m_dir.WriteText("broken.JV", "x"));
    m_core->OnCommand(IDC_OPEN_HOST_FILE);
    m_core->OnCommand(IDC_START_UPGRADE);
    // The settings file holds the two box texts as counted strings, remote then host, exactly as
    // the boxes stood at the press.
    EXPECT_EQ(FileBytes(SettingsPath().ToUtf8()), Join({Counted(remote), Counted(m_dir.Path("broken.JV"))}))
        << "a box is saved whether or not its file loaded";
}

TEST_F(CoreTest, SavedPathsComeBackAtTheNextStartLoaded)
{
    m_bAdapterPresent = false;
    const std::string remote = WriteRemote();
    const std::string host = WriteHost();
    MakeCore();
    m_face.m_fileAnswers = {remote, host};
    m_core->OnCommand(IDC_OPEN_REMOTE_FILE);
    m_core->OnCommand(IDC_OPEN_HOST_FILE);
    m_core->OnCommand(IDC_START_UPGRADE);
    // Destroying the core first means the new one reads the file the start press saved. Clearing
    // the face's records leaves only what the second start writes.
    m_core.reset();
    m_face.m_lines.clear();
    m_face.m_boxes.clear();
    MakeCore();
    EXPECT_EQ(m_core->BoxText(IDC_EDIT_REMOTE_FILE).ToUtf8(), remote);
    EXPECT_EQ(m_face.m_boxes[IDC_EDIT_HOST_FILE], host);
    EXPECT_TRUE(m_core->Engine().Files().m_bRemoteFileReady);
    EXPECT_TRUE(m_core->Engine().Files().m_bHostFileReady);
    // Both restored files load quietly, with one ready line each and no message box.
    EXPECT_EQ(m_face.m_lines, (LINES{TEXT_REMOTE_FILE_READY, TEXT_HOST_FILE_READY}));
    EXPECT_TRUE(m_face.m_shown.empty());
}

enum SETTINGS_CONTENT {
    CONTENT_NO_FILE,
    CONTENT_EIGHT_ZEROS,
    // The count promises three units, but only two units of two bytes follow.
    CONTENT_REMOTE_CUT_SHORT,      // count 3, then only 4 bytes of units
    CONTENT_NEGATIVE_THEN_HOST,    // count -1, then the host path
    CONTENT_HOST_CUT_SHORT,
    CONTENT_TRAILING_BYTES,
};

struct RESTORE_CASE {
    const char* name;
    SETTINGS_CONTENT content;
    bool bRemoteShown, bHostShown;
};

// Any flaw in the remote string loses both boxes. A negative count reads as empty and the host
// string after it is still read. A host string one byte short keeps only the remote. Bytes after
// the second string are ignored. Eight zeros restore two empty boxes, matching what two empty
// boxes save as in a later test.
const RESTORE_CASE kRestoreCases[] = {
    {"NoFile", CONTENT_NO_FILE, false, false},
    {"EightZeroBytes", CONTENT_EIGHT_ZEROS, false, false},
    {"RemoteCutShort", CONTENT_REMOTE_CUT_SHORT, false, false},
    {"NegativeCountConsumesOnlyItself", CONTENT_NEGATIVE_THEN_HOST, false, true},
    {"HostCutShort", CONTENT_HOST_CUT_SHORT, true, false},
    {"BytesAfterTheSecondStringIgnored", CONTENT_TRAILING_BYTES, true, true},
};

class RestoreTest : public CoreTest, public ::testing::WithParamInterface<RESTORE_CASE> {
protected:
    std::optional<std::vector<BYTE>> Content(SETTINGS_CONTENT content, const std::string& remote, const std::string& host)
    {
        // NO_FILE returns nullopt, so the test writes no settings file at all.
        switch (content) {
        case CONTENT_EIGHT_ZEROS: return std::vector<BYTE>(8, 0);
        case CONTENT_REMOTE_CUT_SHORT: return Join({Count(3), {'a', 0, 'b', 0}});
        case CONTENT_NEGATIVE_THEN_HOST: return Join({Count(-1), Counted(host)});
        case CONTENT_HOST_CUT_SHORT: {
            std::vector<BYTE> bytes = Join({Counted(remote), Counted(host)});
            // Dropping the last byte leaves the host string one byte short of its count.
            bytes.pop_back();
            return bytes;
        }
        case CONTENT_TRAILING_BYTES: return Join({Counted(remote), Counted(host), {9, 9, 9, 9, 9}});
        case CONTENT_NO_FILE: break;
        }
        return std::nullopt;
    }
};

TEST_P(RestoreTest, BoxesFlagsAndLog)
{
    const RESTORE_CASE& c = GetParam();
    const std::string remote = WriteRemote();
    const std::string host = WriteHost();
    if (auto bytes = Content(c.content, remote, host)) {
        // The test writes the file at config/plr_bl.sav under its folder, taking that to be the
        // path SettingsPath names. The folder is created first because the write needs it.
        std::filesystem::create_directories(std::filesystem::path(SettingsPath().ToUtf8()).parent_path());
        m_dir.WriteBytes("config/plr_bl.sav", *bytes);
    }
    MakeCore();
    EXPECT_EQ(m_core->BoxText(IDC_EDIT_REMOTE_FILE).ToUtf8(), c.bRemoteShown ? remote : "");
    EXPECT_EQ(m_core->BoxText(IDC_EDIT_HOST_FILE).ToUtf8(), c.bHostShown ? host : "");
    EXPECT_EQ(m_core->Engine().Files().m_bRemoteFileReady, c.bRemoteShown ? TRUE : FALSE);
    EXPECT_EQ(m_core->Engine().Files().m_bHostFileReady, c.bHostShown ? TRUE : FALSE);
    LINES expected;
    if (c.bRemoteShown) expected.push_back(TEXT_REMOTE_FILE_READY);
    if (c.bHostShown) expected.push_back(TEXT_HOST_FILE_READY);
    EXPECT_EQ(m_face.m_lines, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, RestoreTest, ::testing::ValuesIn(kRestoreCases),
                         [](const ::testing::TestParamInfo<RESTORE_CASE>& row) { return std::string(row.param.name); });

// A stored file that no longer loads: its box is emptied (so the next save
// forgets it), no box of the window's own appears, and its failure with
// the loader's reason stays in view through the search.
TEST_F(CoreTest, AStoredFileThatNoLongerLoadsIsForgottenAndSaidInView)
{
    m_bAdapterPresent = false;
    const std::string badHost = m_dir.WriteText("bad.JV", "not hex\n");
    // The remote path names a missing file, and the host file is text that is not hex, so both
    // stored paths fail to load.
    MakeCore(SETTINGS_PATHS{CString::FromUtf8(m_dir.Path("gone.dat")), CString::FromUtf8(badHost)});
    EXPECT_TRUE(m_core->BoxText(IDC_EDIT_REMOTE_FILE).IsEmpty());
    EXPECT_TRUE(m_core->BoxText(IDC_EDIT_HOST_FILE).IsEmpty());
    EXPECT_EQ(m_face.m_boxes[IDC_EDIT_HOST_FILE], "");
    // A failed restore raises no message box for either file; the log alone reports it.
    for (const CFakeFace::BOX& box : m_face.m_shown) {
        EXPECT_NE(box.text, TEXT_REMOTE_FILE_FAILED);
        EXPECT_NE(box.text, TEXT_HOST_FILE_FAILED);
    }
    const LINES restored = m_face.m_lines;
    ASSERT_GE(restored.size(), 2u);
    // The remote failure comes first, and the host failure follows somewhere below it with its
    // reason.
    EXPECT_EQ(restored.front(), TEXT_REMOTE_FILE_FAILED);
    EXPECT_NE(std::find(restored.begin(), restored.end(), std::string(TEXT_HOST_FILE_FAILED)), restored.end());
    LINES expected{TEXT_SEARCHING_PORT};
    expected.insert(expected.end(), restored.begin(), restored.end());
    EXPECT_TRUE(LogBecomes(expected)) << ::testing::PrintToString(m_face.m_lines);
    m_core->OnCommand(IDC_START_UPGRADE);
    // After the restore emptied both boxes, a start press saves two empty strings, which come out
    // as eight zero bytes.
    EXPECT_EQ(FileBytes(SettingsPath().ToUtf8()), std::vector<BYTE>(8, 0));
}

// ---- The clear and the exit -----------------------------------------------------------

TEST_F(CoreTest, ExitSetsTheExitStateAndEndsWithOk)
{
    // Exit sets STATE_EXIT, stops the supervisor and ends the dialog with IDOK.
    MakeCore();
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    m_core->OnCommand(IDC_EXIT);
    EXPECT_EQ(m_core->Engine().State(), STATE_EXIT);
    EXPECT_FALSE(m_core->Engine().IsSupervisorRunning());
    EXPECT_EQ(m_face.m_nEndResult, IDOK);
}

TEST_F(CoreTest, ACloseRequestEndsWithCancelWithoutTheExitState)
{
    MakeCore();
    ASSERT_TRUE(PumpUntil([&] { return HasLine(TEXT_HOST_CONNECTED); }));
    // A close request also stops the supervisor. It ends with IDCANCEL, though, and does not set
    // STATE_EXIT.
    m_core->OnCommand(IDCANCEL);
    EXPECT_NE(m_core->Engine().State(), STATE_EXIT);
    EXPECT_FALSE(m_core->Engine().IsSupervisorRunning());
    EXPECT_EQ(m_face.m_nEndResult, IDCANCEL);
}

} // namespace
