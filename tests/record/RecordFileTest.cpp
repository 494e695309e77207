// The record's day files: whole lines only, whatever went before and
// whatever fails, never written through a link or into anything but a
// regular file, in a folder with the access a user expects.
#include "record/RecordFile.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include "tests/support/SmallTmpfs.h"

#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// 2026-12-15T14:03:07Z
const system_clock::time_point WHEN = system_clock::from_time_t(1797343387);
const char* const DAY_FILE = "pelorun-2026-12-15.jsonl";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));  // a torn tail
    return lines;
}

class RecordFile : public ::testing::Test {
protected:
    bool Append(const std::string& line, FOLDER_ACCESS access = FOLDER_SHARED)
    {
        m_error.clear();
        return AppendRecordLine(CString(m_dir.string()), WHEN, line, access, m_error);
    }
    std::string DayFile() const { return (m_dir / DAY_FILE).string(); }

    CTempFolder m_folder{"pelorun-record"};
    // Not there yet: the record makes its folder.
    const fs::path m_dir = fs::path(m_folder.Root()) / "records" / "line 1";
    std::string m_error;
};

TEST_F(RecordFile, MakesTheFolderAndAppendsOneLinePerCall)
{
    ASSERT_TRUE(Append(R"({"n":1})")) << m_error;
    ASSERT_TRUE(Append(R"({"n":2})")) << m_error;
    EXPECT_EQ(ReadWholeFile(DayFile()), "{\"n\":1}\n{\"n\":2}\n");
}

// A line torn by anything else (an old version, a machine that lost its
// power) is ended, so the lines after it read.
TEST_F(RecordFile, ATornTailIsEndedBeforeTheLine)
{
    ASSERT_TRUE(Append(R"({"n":1})")) << m_error;
    std::ofstream(DayFile(), std::ios::binary | std::ios::app) << R"({"n":2,"fi)";
    ASSERT_TRUE(Append(R"({"n":3})")) << m_error;
    EXPECT_EQ(Lines(ReadWholeFile(DayFile())), (std::vector<std::string>{R"({"n":1})", R"({"n":2,"fi)", R"({"n":3})"}));
}

TEST_F(RecordFile, AFolderUnderARegularFileIsAnErrorThatSaysWhere)
{
    fs::create_directories(m_dir.parent_path());
    std::ofstream(m_dir.parent_path() / "plain") << "x";
    std::string error;
    EXPECT_FALSE(AppendRecordLine(CString((m_dir.parent_path() / "plain" / "records").string()), WHEN, "{}",
                                  FOLDER_SHARED, error));
    EXPECT_NE(error.find("cannot make the record folder"), std::string::npos) << error;
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

TEST_F(RecordFile, AFolderWhereTheDayFileShouldBeIsRefusedWithAReason)
{
    fs::create_directories(m_dir / DAY_FILE);
    EXPECT_FALSE(Append("{}"));
    EXPECT_NE(m_error.find("a folder, not a regular file"), std::string::npos) << m_error;
}

#ifndef _WIN32

// A link planted in a shared record folder would have the line appended
// to whatever it names.
TEST_F(RecordFile, ASymbolicLinkIsNeverFollowed)
{
    fs::create_directories(m_dir);
    const std::string target = m_folder.WriteText("victim", "untouched\n");
    fs::create_symlink(target, DayFile());
    EXPECT_FALSE(Append("{}"));
    EXPECT_NE(m_error.find("is a symbolic link"), std::string::npos) << m_error;
    EXPECT_EQ(ReadWholeFile(target), "untouched\n");
}

TEST_F(RecordFile, ANamedPipeIsRefusedWithAReason)
{
    fs::create_directories(m_dir);
    ASSERT_EQ(::mkfifo(DayFile().c_str(), 0600), 0);
    EXPECT_FALSE(Append("{}"));  // at once: a pipe with no reader holds nobody
    EXPECT_NE(m_error.find("a named pipe, not a regular file"), std::string::npos) << m_error;
}

mode_t Access(const fs::path& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

// The windows' state folder is the user's own, as XDG asks (0700); a
// folder the operator names for the flasher is made as mkdir makes one.
TEST_F(RecordFile, FoldersAreMadeWithTheAccessAUserExpects)
{
    const mode_t previous = ::umask(022);
    ASSERT_TRUE(Append("{}", FOLDER_PRIVATE)) << m_error;
    EXPECT_EQ(Access(m_dir), 0700u);
    EXPECT_EQ(Access(m_dir.parent_path()), 0700u);
    EXPECT_EQ(Access(DayFile()), 0600u);
    const fs::path shared = fs::path(m_folder.Root()) / "shared";
    std::string error;
    ASSERT_TRUE(AppendRecordLine(CString(shared.string()), WHEN, "{}", FOLDER_SHARED, error)) << error;
    EXPECT_EQ(Access(shared), 0755u);
    EXPECT_EQ(Access(shared / DAY_FILE), 0644u);
    ::umask(previous);
}

TEST(RecordFolder, TheWindowsFolderFollowsAnAbsoluteXdgStateHomeElseHome)
{
    CScopedEnv home("HOME", "/home/op");
    {
        CScopedEnv state("XDG_STATE_HOME", "/srv/state");
        EXPECT_EQ(WindowRecordDir().ToUtf8(), "/srv/state/pelorun");
    }
    for (const char* state : {"", "relative/state"}) {
        CScopedEnv xdg("XDG_STATE_HOME", state);
        EXPECT_EQ(WindowRecordDir().ToUtf8(), "/home/op/.local/state/pelorun") << state;
    }
}

// A full disk: the line that does not fit is undone, and once there is
// room again every line reads.
TEST(RecordOnAFullDisk, AFailedWriteIsCutBackToTheLastWholeLine)
{
    CSmallTmpfs disk;
    SKIP_UNLESS_MOUNTED(disk);
    const CString folder(disk.Path("records"));
    const std::string line = "{\"pad\":\"" + std::string(3000, 'x') + "\"}";
    std::string error;
    int nWritten = 0;
    while (AppendRecordLine(folder, WHEN, line, FOLDER_SHARED, error)) ASSERT_LT(++nWritten, 10);
    EXPECT_GE(nWritten, 1);
    EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
    EXPECT_NE(error.find("cut back to its last whole line"), std::string::npos) << error;
    const std::string file = disk.Path("records/") + DAY_FILE;
    EXPECT_EQ(Lines(ReadWholeFile(file)), std::vector<std::string>(static_cast<size_t>(nWritten), line));

    // Full to the last byte, then room again.
    ASSERT_TRUE(disk.Fill("filler"));
    EXPECT_FALSE(AppendRecordLine(folder, WHEN, "{\"pad\":\"" + std::string(5000, 'y') + "\"}", FOLDER_SHARED, error));
    fs::remove(disk.Path("filler"));
    ASSERT_TRUE(AppendRecordLine(folder, WHEN, "{\"n\":2}", FOLDER_SHARED, error)) << error;
    const std::vector<std::string> lines = Lines(ReadWholeFile(file));
    ASSERT_EQ(lines.size(), static_cast<size_t>(nWritten) + 1);
    EXPECT_EQ(lines.back(), "{\"n\":2}");
}

#endif

} // namespace
