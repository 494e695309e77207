// The settings file written safely: whole or not at all, the old file
// untouched when the disk is full, in a folder private to the user.
#include "dialog/Settings.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "tests/support/SmallTmpfs.h"

#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

const SETTINGS_PATHS OLD_PATHS{CString(u"/数据/遥控器/old-remote-data-file-of-the-line.dat"),
                               CString("/data/host/firmware2.JV")};
const SETTINGS_PATHS NEW_PATHS{CString(std::u16string(300, u'r') + u".dat"), CString(std::u16string(300, u'h') + u".JV")};

std::vector<BYTE> FileBytes(const std::string& path)
{
    const std::string text = ReadWholeFile(path);
    return {text.begin(), text.end()};
}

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
