// The settings file: its bytes, where it lives, the save at every press of
// "开始升级" and the restore when the window starts.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "app/SettingsPath.h"
#include "dialog/Settings.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/ScopedEnv.h"
#include "samples/SampleFiles.h"

#include <QTest>

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Little-endian four bytes of n; the cast to uint32_t keeps the shifts defined for negatives, so
// Count(-1) gives FF FF FF FF and Count(100) gives 64 00 00 00.
std::vector<BYTE> Count(std::int32_t n)
{
    const auto u = static_cast<std::uint32_t>(n);
    return {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8), static_cast<BYTE>(u >> 16), static_cast<BYTE>(u >> 24)};
}

// Each UTF-16 unit as two bytes, low first, so the result is twice the unit count: u"h" gives 68
// 00.
std::vector<BYTE> Units(const std::u16string& text)
{
    std::vector<BYTE> out;
    for (const char16_t unit : text) {
        out.push_back(static_cast<BYTE>(unit & 0xFF));
        out.push_back(static_cast<BYTE>(unit >> 8));
    }
    return out;
}

// Concatenates the parts in the order given, letting a test spell out a whole settings file as
// counts, units and raw bytes.
std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

TEST(SettingsBytes, TwoCountedStringsAndNothingElse)
{
    // Two empty paths are two zero counts and no units: eight zero bytes.
    EXPECT_EQ(EncodeSettings({}), std::vector<BYTE>(8, 0));
    // "ab" is count 2, then 'a' 0 'b' 0, then the empty host's zero count: 4 + 4 + 4 = 12 bytes.
    EXPECT_EQ(EncodeSettings({CString("ab"), CString()}),
              (std::vector<BYTE>{2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0}));
    // The count is in UTF-16 units, not UTF-8 bytes: the nine characters here are nine units.
    EXPECT_EQ(EncodeSettings({CString(), CString(u"/数据/主机.JV")}),
              Join({Count(0), Count(9), Units(u"/数据/主机.JV")}));

    const std::u16string hundred(100, u'x');
    const std::vector<BYTE> bytes = EncodeSettings({CString(hundred), CString(u"h")});
    // 100 units of 'x' and one of 'h' make 4 + 200 + 4 + 2 = 210 bytes, and the second count
    // starts at byte 4 + 200 = 204.
    ASSERT_EQ(bytes.size(), 8u + 2u * 101u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), Count(100));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 204, bytes.begin() + 208), Count(1));
}


TEST(SettingsPath, FollowsTheConfigFolderOfTheUser)
{
    struct ROW {
        const char* xdg;      // nullptr: unset
        const char* expected;
    };
    const ROW rows[] = {
        {"/srv/cfg", "/srv/cfg/pelorun/plr_bl.sav"},
        {nullptr, "/home/op/.config/pelorun/plr_bl.sav"},
        {"", "/home/op/.config/pelorun/plr_bl.sav"},
        {"relative/cfg", "/home/op/.config/pelorun/plr_bl.sav"},
    };
    CScopedEnv home("HOME", "/home/op");
    for (const ROW& row : rows) {
        CScopedEnv xdg("XDG_CONFIG_HOME", row.xdg);
        EXPECT_EQ(DefaultSettingsPath().ToUtf8(), row.expected) << (row.xdg ? row.xdg : "(unset)");
    }
}

TEST(SettingsFile, WriteMakesTheFolderAndReadGivesThePathsBack)
{
    CTempFolder dir;
    // Three folder levels that do not exist yet, so the write has to create them before the file.
    const std::string path = dir.Path("a/b/pelorun/plr_bl.sav");
    const SETTINGS_PATHS written{CString(u"/数据/遥控器.dat"), CString("/data/host.JV")};
    ASSERT_TRUE(WriteSettingsFile(CString(path), written));
    // The file holds exactly the encoded bytes, with nothing before or after them.
    EXPECT_EQ(ReadFileBytes(path), EncodeSettings(written));
    SETTINGS_PATHS read;
    ASSERT_TRUE(ReadSettingsFile(CString(path), read));
    EXPECT_EQ(read.remoteFile, written.remoteFile);
    EXPECT_EQ(read.hostFile, written.hostFile);
    // A missing file reads as false.
    EXPECT_FALSE(ReadSettingsFile(CString(dir.Path("missing.sav")), read));
}

TEST(SettingsFile, AnUnwritableFolderIsNoError)
{
    CTempFolder dir;
    WriteFileBytes(dir.Path("plain"), {1});
    // A file where the folder should be: nothing saved, nothing thrown.
    EXPECT_FALSE(WriteSettingsFile(CString(dir.Path("plain/pelorun/plr_bl.sav")), {}));
}

// A count no path can have ends the reading on the count: nothing is read
// or allocated for it, and the host path after it is not looked for.
TEST(SettingsFile, CountsLongerThanAnyPathAreNotRead)
{
    CTempFolder dir;
    const std::string path = dir.Path("plr_bl.sav");
    // Exactly SETTINGS_PATH_MAX_UNITS units is the largest count accepted; one more is refused.
    const std::u16string longest(SETTINGS_PATH_MAX_UNITS, u'p');
    struct CASE {
        const char* what;
        std::vector<BYTE> bytes;
        int nRemoteUnits, nHostUnits;
    };
    // The third case puts a valid host count and units straight after the huge remote count, so a
    // host length of 0 shows the reader stopped instead of taking those bytes as the host; the
    // fourth shows a refused host count keeps the remote path already read.
    const CASE cases[] = {
        {"the longest paths", Join({Count(SETTINGS_PATH_MAX_UNITS), Units(longest), Count(2), Units(u"h1")}),
         SETTINGS_PATH_MAX_UNITS, 2},
        {"remote one unit too long", Join({Count(SETTINGS_PATH_MAX_UNITS + 1), Units(longest + u"p"), Count(2), Units(u"h1")}),
         0, 0},
        {"remote count 0x7FFFFFFF, then a host path", Join({Count(0x7FFFFFFF), Count(2), Units(u"h1")}), 0, 0},
        {"host count 0x7FFFFFFF", Join({Count(1), Units(u"r"), Count(0x7FFFFFFF), Units(u"h1")}), 1, 0},
    };
    for (const CASE& c : cases) {
        WriteFileBytes(path, c.bytes);
        // Both fields start as "old" (length 3), so a length of 0 shows a refused count empties
        // the field rather than leaving what was there.
        SETTINGS_PATHS read{CString("old"), CString("old")};
        // A refused count still makes the read succeed.
        ASSERT_TRUE(ReadSettingsFile(CString(path), read)) << c.what;
        EXPECT_EQ(read.remoteFile.GetLength(), c.nRemoteUnits) << c.what;
        EXPECT_EQ(read.hostFile.GetLength(), c.nHostUnits) << c.what;
    }
}

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings sit two folders down in cfg/pelorun, which SetUp creates so the tests can
        // write the file directly.
        m_settings = m_dir.Path("cfg/pelorun/plr_bl.sav");
        // A name with CJK characters and a space checks that the path survives the trip between
        // UTF-8, the boxes and the UTF-16 file.
        m_remote = m_dir.Path("遥控器 数据.dat");
        m_host = m_dir.Path("host.JV");
        ASSERT_TRUE(WriteSampleRemoteFile(m_remote));
        ASSERT_TRUE(WriteSampleHostFile(m_host));
        std::filesystem::create_directories(m_dir.Path("cfg/pelorun"));
    }

    // A window started on the settings file as it stands; its supervisor
    // cannot touch the log until the test lets the event loop run.
    std::unique_ptr<CPelorunDlg> Start()
    {
        auto dlg = MakeIdleWindow(m_settings);
        dlg->OnInitDialog();
        return dlg;
    }

    // Encodes one path as the file stores it: its UTF-16 unit count, then the units; "遥控器" counts
    // 3 though it is 9 UTF-8 bytes.
    static std::vector<BYTE> Counted(const std::string& utf8)
    {
        const std::u16string units = CString::FromUtf8(utf8).Units();
        return Join({Count(static_cast<std::int32_t>(units.size())), Units(units)});
    }

    CTempFolder m_dir;
    std::string m_settings, m_remote, m_host;
    // Records each message box the window shows, so a test can check which ones appeared.
    CMessageRecorder m_boxes;
};

TEST_F(SettingsWindowTest, EveryPressSavesTheBoxesAsTheyStand)
{
    auto dlg = Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->m_editRemoteFile.SetWindowText(CString::FromUtf8(m_remote));
    // A host path that does not exist is saved all the same: the press stores the box text as it
    // stands.
    dlg->m_editHostFile.SetWindowText(CString("/no/such/file.JV"));
    ClickButton(*dlg, IDC_START_UPGRADE);
    EXPECT_EQ(ReadFileBytes(m_settings), Join({Counted(m_remote), Counted("/no/such/file.JV")}));

    // An emptied box is saved as a zero count with no units after it.
    dlg->m_editHostFile.SetWindowText(CString());
    ClickButton(*dlg, IDC_START_UPGRADE);
    EXPECT_EQ(ReadFileBytes(m_settings), Join({Counted(m_remote), Count(0)}));
}

TEST_F(SettingsWindowTest, RestartShowsAndLoadsBothFiles)
{
    // Written before Start so the restore in OnInitDialog finds both paths and loads them.
    WriteFileBytes(m_settings, Join({Counted(m_remote), Counted(m_host)}));
    auto dlg = Start();
    EXPECT_EQ(dlg->m_editRemoteFile.GetWindowText().ToUtf8(), m_remote);
    EXPECT_EQ(dlg->m_editHostFile.GetWindowText().ToUtf8(), m_host);
    EXPECT_TRUE(dlg->Files().m_bRemoteFileReady);
    EXPECT_TRUE(dlg->Files().m_bHostFileReady);
    // Remote before host in the log, and no message box for a successful restore.
    EXPECT_EQ(LogLines(*dlg), (std::vector<std::string>{TEXT_REMOTE_FILE_READY, TEXT_HOST_FILE_READY}));
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(SettingsWindowTest, SavedPathsComeBackAtTheNextStart)
{
    {
        // Kept in its own scope so the first window is destroyed before the second reads the file
        // it saved.
        auto first = Start();
        first->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
        first->m_editRemoteFile.SetWindowText(CString::FromUtf8(m_remote));
        first->m_editHostFile.SetWindowText(CString::FromUtf8(m_host));
        ClickButton(*first, IDC_START_UPGRADE);
    }
    auto second = Start();
    EXPECT_EQ(second->m_editRemoteFile.GetWindowText().ToUtf8(), m_remote);
    EXPECT_EQ(second->m_editHostFile.GetWindowText().ToUtf8(), m_host);
    EXPECT_TRUE(second->Files().m_bRemoteFileReady);
    EXPECT_TRUE(second->Files().m_bHostFileReady);
}

struct RESTORE_CASE {
    const char* name;
    int nContent;   // which bytes the settings file holds; see Content()
    bool bRemoteShown, bHostShown;
};

enum {
    CONTENT_NO_FILE,
    CONTENT_EIGHT_ZEROS,
    CONTENT_REMOTE_CUT_SHORT,      // count 3, then only 4 bytes of units
    CONTENT_NEGATIVE_THEN_HOST,    // count -1, then the host path
    CONTENT_HOST_CUT_SHORT,
    CONTENT_TRAILING_BYTES,
};

// A short remote loses both paths, a short host keeps the remote, a count of -1 uses up only its
// own four bytes so the host after it is still read, and bytes after the second string are
// ignored.
const RESTORE_CASE kRestoreCases[] = {
    {"NoFile", CONTENT_NO_FILE, false, false},
    {"EightZeroBytes", CONTENT_EIGHT_ZEROS, false, false},
    {"RemoteCutShort", CONTENT_REMOTE_CUT_SHORT, false, false},
    {"NegativeCountConsumesOnlyItself", CONTENT_NEGATIVE_THEN_HOST, false, true},
    {"HostCutShort", CONTENT_HOST_CUT_SHORT, true, false},
    {"BytesAfterTheSecondStringIgnored", CONTENT_TRAILING_BYTES, true, true},
};

class RestoreTest : public SettingsWindowTest, public ::testing::WithParamInterface<RESTORE_CASE> {
protected:
    std::optional<std::vector<BYTE>> Content(int nContent)
    {
        switch (nContent) {
        case CONTENT_EIGHT_ZEROS: return std::vector<BYTE>(8, 0);
        // Count 3 needs six bytes of units but only four follow.
        case CONTENT_REMOTE_CUT_SHORT: return Join({Count(3), {'a', 0, 'b', 0}});
        case CONTENT_NEGATIVE_THEN_HOST: return Join({Count(-1), Counted(m_host)});
        case CONTENT_HOST_CUT_SHORT: {
            std::vector<BYTE> bytes = Join({Counted(m_remote), Counted(m_host)});
            // Dropping the final byte leaves the host's last unit half there, so the host string
            // is one byte short.
            bytes.pop_back();
            return bytes;
        }
        case CONTENT_TRAILING_BYTES: return Join({Counted(m_remote), Counted(m_host), {9, 9, 9, 9, 9}});
        // CONTENT_NO_FILE has no case of its own and reaches here, so no settings file is written
        // at all.
        default: return std::nullopt;
        }
    }
};

TEST_P(RestoreTest, BoxesFlagsAndLog)
{
    const RESTORE_CASE& c = GetParam();
    if (auto bytes = Content(c.nContent)) WriteFileBytes(m_settings, *bytes);
    auto dlg = Start();
    EXPECT_EQ(dlg->m_editRemoteFile.GetWindowText().ToUtf8(), c.bRemoteShown ? m_remote : "");
    EXPECT_EQ(dlg->m_editHostFile.GetWindowText().ToUtf8(), c.bHostShown ? m_host : "");
    EXPECT_EQ(dlg->Files().m_bRemoteFileReady, c.bRemoteShown ? TRUE : FALSE);
    EXPECT_EQ(dlg->Files().m_bHostFileReady, c.bHostShown ? TRUE : FALSE);
    // The expected log has a ready line for each path shown, remote first.
    std::vector<std::string> expected;
    if (c.bRemoteShown) expected.push_back(TEXT_REMOTE_FILE_READY);
    if (c.bHostShown) expected.push_back(TEXT_HOST_FILE_READY);
    EXPECT_EQ(LogLines(*dlg), expected);
}

// Each case is named after its name field, so a failure reads as, for example,
// Files/RestoreTest.BoxesFlagsAndLog/NoFile.
INSTANTIATE_TEST_SUITE_P(Files, RestoreTest, ::testing::ValuesIn(kRestoreCases),
                         [](const ::testing::TestParamInfo<RESTORE_CASE>& row) { return std::string(row.param.name); });

TEST_F(SettingsWindowTest, AStoredFileThatNoLongerLoadsIsForgotten)
{
    const std::string badHost = m_dir.Path("bad.JV");
    // A host file that exists but holds only this line of text; the remote path names gone.dat,
    // which is never created.
    WriteFileBytes(badHost, {'n', 'o', 't', ' ', 'h', 'e', 'x', '\n'});
    WriteFileBytes(m_settings, Join({Counted(m_dir.Path("gone.dat")), Counted(badHost)}));
    {
        auto dlg = Start();
        EXPECT_TRUE(dlg->m_editRemoteFile.GetWindowText().IsEmpty());
        EXPECT_TRUE(dlg->m_editHostFile.GetWindowText().IsEmpty());
        EXPECT_FALSE(dlg->Files().m_bRemoteFileReady);
        EXPECT_FALSE(dlg->Files().m_bHostFileReady);
        // Both paths failed, so the boxes are empty, the flags false and the log has one failed
        // line per path, remote first.
        EXPECT_EQ(LogLines(*dlg), (std::vector<std::string>{TEXT_REMOTE_FILE_FAILED, TEXT_HOST_FILE_FAILED}));
        // The restore adds no box of its own (the loaders may show theirs).
        for (const auto& box : m_boxes.Boxes()) {
            EXPECT_NE(box.text, TEXT_REMOTE_FILE_FAILED);
            EXPECT_NE(box.text, TEXT_HOST_FILE_FAILED);
        }
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        // The press saves the emptied boxes, dropping both stored paths.
        ClickButton(*dlg, IDC_START_UPGRADE);
    }
    // Read after the window is gone: two zero counts, eight bytes, now stand where the two stored
    // paths were.
    EXPECT_EQ(ReadFileBytes(m_settings), std::vector<BYTE>(8, 0));
}

TEST_F(SettingsWindowTest, AHostFileCutShortFailsLikeAnyBadFile)
{
    const std::string cutHost = m_dir.Path("cut.JV");
    WriteFileBytes(cutHost, [] {
        const std::string text = BuildCutSampleHostText(500);
        return std::vector<BYTE>(text.begin(), text.end());
    }());
    WriteFileBytes(m_settings, Join({Counted(m_remote), Counted(cutHost)}));
    auto dlg = Start();
    EXPECT_TRUE(dlg->m_editHostFile.GetWindowText().IsEmpty());
    EXPECT_FALSE(dlg->Files().m_bHostFileReady);
    // The remote path still loads: one failed path does not stop the other, and its ready line
    // stays first in the log.
    EXPECT_TRUE(dlg->Files().m_bRemoteFileReady);
    EXPECT_EQ(LogLines(*dlg), (std::vector<std::string>{TEXT_REMOTE_FILE_READY, TEXT_HOST_FILE_FAILED}));
}

} // namespace
