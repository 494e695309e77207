// The settings file: its bytes (two counted UTF-16 strings, every short or
// hostile count read as the window expects), written whole or not at all,
// the old file untouched when the disk is full, in a folder private to the
// user.
#include "dialog/Settings.h"
#include "tests/dialog/SettingsBytes.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "tests/support/SmallTmpfs.h"

#include <sys/stat.h>
#endif

namespace {

std::vector<BYTE> FileBytes(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    return std::vector<BYTE>(text.begin(), text.end());
}


TEST(SettingsBytes, TwoCountedStringsAndNothingElse)
{
    EXPECT_EQ(EncodeSettings({}), std::vector<BYTE>(8, 0));
    EXPECT_EQ(EncodeSettings({CString("ab"), CString()}),
              (std::vector<BYTE>{2, 0, 0, 0, 'a', 0, 'b', 0, 0, 0, 0, 0}));
    EXPECT_EQ(EncodeSettings({CString(), CString(u"/数据/主机.JV")}),
              Join({Count(0), Count(9), Units(u"/数据/主机.JV")}));

    const std::u16string hundred(100, u'x');
    const std::vector<BYTE> bytes = EncodeSettings({CString(hundred), CString(u"h")});
    ASSERT_EQ(bytes.size(), 8u + 2u * 101u);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + 4), Count(100));
    EXPECT_EQ(std::vector<BYTE>(bytes.begin() + 204, bytes.begin() + 208), Count(1));
}


TEST(SettingsFile, WriteMakesTheFolderAndReadGivesThePathsBack)
{
    CTempFolder dir;
    const std::string path = dir.Path("a/b/pelorun/plr_bl.sav");
    const SETTINGS_PATHS written{CString(u"/数据/遥控器.dat"), CString("/data/host.JV")};
    ASSERT_TRUE(WriteSettingsFile(CString(path), written));
    EXPECT_EQ(FileBytes(path), EncodeSettings(written));
    SETTINGS_PATHS read;
    ASSERT_TRUE(ReadSettingsFile(CString(path), read));
    EXPECT_EQ(read.remoteFile, written.remoteFile);
    EXPECT_EQ(read.hostFile, written.hostFile);
    EXPECT_FALSE(ReadSettingsFile(CString(dir.Path("missing.sav")), read));
}

TEST(SettingsFile, AnUnwritableFolderIsNoError)
{
    CTempFolder dir;
    dir.WriteBytes("plain", {1});
    // A file where the folder should be: nothing saved, nothing thrown.
    EXPECT_FALSE(WriteSettingsFile(CString(dir.Path("plain/pelorun/plr_bl.sav")), {}));
}

// A count no path can have ends the reading on the count: nothing is read
// or allocated for it, and the host path after it is not looked for.
TEST(SettingsFile, CountsLongerThanAnyPathAreNotRead)
{
    CTempFolder dir;
    const std::string path = dir.Path("plr_bl.sav");
    const std::u16string longest(SETTINGS_PATH_MAX_UNITS, u'p');
    struct CASE {
        const char* what;
        std::vector<BYTE> bytes;
        int nRemoteUnits, nHostUnits;
    };
    const CASE cases[] = {
        {"the longest paths", Join({Count(SETTINGS_PATH_MAX_UNITS), Units(longest), Count(2), Units(u"h1")}),
         SETTINGS_PATH_MAX_UNITS, 2},
        {"remote one unit too long", Join({Count(SETTINGS_PATH_MAX_UNITS + 1), Units(longest + u"p"), Count(2), Units(u"h1")}),
         0, 0},
        {"remote count 0x7FFFFFFF, then a host path", Join({Count(0x7FFFFFFF), Count(2), Units(u"h1")}), 0, 0},
        {"host count 0x7FFFFFFF", Join({Count(1), Units(u"r"), Count(0x7FFFFFFF), Units(u"h1")}), 1, 0},
    };
    for (const CASE& c : cases) {
        dir.WriteBytes("plr_bl.sav", c.bytes);
        SETTINGS_PATHS read{CString("old"), CString("old")};
        ASSERT_TRUE(ReadSettingsFile(CString(path), read)) << c.what;
        EXPECT_EQ(read.remoteFile.GetLength(), c.nRemoteUnits) << c.what;
        EXPECT_EQ(read.hostFile.GetLength(), c.nHostUnits) << c.what;
    }
}


namespace fs = std::filesystem;

const SETTINGS_PATHS OLD_PATHS{CString(u"/数据/遥控器/old-remote-data-file-of-the-line.dat"),
                               CString("/data/host/firmware2.JV")};
const SETTINGS_PATHS NEW_PATHS{CString(std::u16string(300, u'r') + u".dat"), CString(std::u16string(300, u'h') + u".JV")};

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    return names;
}

// A longer file and then a shorter one: each replaces the last whole, and
// no copy of either stays beside it.
TEST(SettingsFile, IsReplacedWholeAndNothingElseStaysBeside)
{
    CTempFolder folder;
    const std::string path = folder.Path("pelorun/plr_bl.sav");
    for (const SETTINGS_PATHS& paths : {NEW_PATHS, OLD_PATHS}) {
        ASSERT_TRUE(WriteSettingsFile(CString(path), paths));
        EXPECT_EQ(FileBytes(path), EncodeSettings(paths));
        EXPECT_EQ(Names(folder.Path("pelorun")), std::vector<std::string>{"plr_bl.sav"});
    }
}

#ifndef _WIN32

// Once the old file was emptied before the new one was written, and a full
// disk left a torn file with both paths lost.
TEST(SettingsOnAFullDisk, TheOldFileStaysWhole)
{
    CSmallTmpfs disk;
    SKIP_UNLESS_MOUNTED(disk);
    const std::string path = disk.Path("pelorun/plr_bl.sav");
    ASSERT_TRUE(WriteSettingsFile(CString(path), OLD_PATHS));
    const std::vector<BYTE> old = FileBytes(path);
    ASSERT_EQ(old.size(), 142u);
    ASSERT_TRUE(disk.Fill("filler"));
    EXPECT_FALSE(WriteSettingsFile(CString(path), NEW_PATHS));
    EXPECT_EQ(FileBytes(path), old);
    SETTINGS_PATHS read;
    ASSERT_TRUE(ReadSettingsFile(CString(path), read));
    EXPECT_EQ(read.remoteFile, OLD_PATHS.remoteFile);
    EXPECT_EQ(read.hostFile, OLD_PATHS.hostFile);
    EXPECT_EQ(Names(disk.Path("pelorun")), std::vector<std::string>{"plr_bl.sav"}) << "no half-written copy left";
}

// The XDG base directory rules: a settings folder that has to be made is
// made 0700; the file holds paths the user chose, and is theirs alone.
TEST(SettingsFile, FoldersItMakesArePrivateToTheUser)
{
    CTempFolder folder;
    const mode_t previous = ::umask(022);
    const std::string path = folder.Path("config/pelorun/plr_bl.sav");
    ASSERT_TRUE(WriteSettingsFile(CString(path), OLD_PATHS));
    ::umask(previous);
    struct stat info {};
    for (const char* made : {"config", "config/pelorun"}) {
        ASSERT_EQ(::stat(folder.Path(made).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << made;
    }
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

#endif

} // namespace
