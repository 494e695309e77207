// The record's file, its lines, its folder and its facts about a file.
#include "record/UpgradeRecord.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;

// 2026-12-15T14:03:07Z
const system_clock::time_point WHEN = system_clock::from_time_t(1797343387);

// Each test gets a fresh temporary root. m_dir is only a path under it and is never created, so
// the tests check that the record makes its own folders.
class RecordDir : public ::testing::Test {
protected:
    // Reads a file back split on newlines, so two appended records come back as two entries only
    // if a line break separates them.
    std::vector<std::string> Lines(const fs::path& file) const
    {
        std::ifstream in(file);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Not there yet: the record makes its folder.
    CTempFolder m_folder{"pelorun-record"};
    // Declared after m_folder, so it is initialised after it; it reads m_folder.Root() and depends
    // on this order.
    const fs::path m_dir = fs::path(m_folder.Root()) / "records";
};

TEST(RecordTime, IsUtcIsoAndNamesTheDaysFile)
{
    EXPECT_EQ(UtcIsoTime(WHEN), "2026-12-15T14:03:07Z");
    EXPECT_EQ(RecordFileName(WHEN), "pelorun-2026-12-15.jsonl");
    EXPECT_EQ(RecordFileName(WHEN + std::chrono::hours(10)), "pelorun-2026-12-16.jsonl");
}

TEST_F(RecordDir, MakesTheFolderAndAppendsOneLinePerCall)
{
    // Two folder levels that do not exist yet: AppendRecordLine must create the whole chain, and
    // both calls write to the same day's file.
    const fs::path dir = m_dir / "a" / "b";
    std::string error;
    ASSERT_TRUE(AppendRecordLine(dir.string(), WHEN, R"({"n":1})", error)) << error;
    ASSERT_TRUE(AppendRecordLine(dir.string(), WHEN, R"({"n":2})", error)) << error;
    // The second call appends to the file rather than replacing it.
    EXPECT_EQ(Lines(dir / "pelorun-2026-12-15.jsonl"), (std::vector<std::string>{R"({"n":1})", R"({"n":2})"}));
}

TEST_F(RecordDir, AFolderUnderARegularFileIsAnErrorThatSaysWhere)
{
    fs::create_directories(m_dir);
    // A regular file named "plain" stands where a folder is needed, so creating the folder below
    // it fails.
    std::ofstream(m_dir / "plain") << "x";
    std::string error;
    EXPECT_FALSE(AppendRecordLine((m_dir / "plain" / "records").string(), WHEN, "{}", error));
    // The error text must include the offending path component.
    EXPECT_NE(error.find("plain"), std::string::npos) << error;
}

TEST_F(RecordDir, FileFactsAreTheSizeAndSha256)
{
    fs::create_directories(m_dir);
    std::ofstream(m_dir / "abc", std::ios::binary) << "abc";
    const FILE_FACTS facts = ReadFileFacts((m_dir / "abc").string());
    EXPECT_TRUE(facts.bRead);
    EXPECT_EQ(facts.nSize, 3);
    EXPECT_EQ(facts.strSha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // A missing file reports bRead false rather than throwing.
    EXPECT_FALSE(ReadFileFacts((m_dir / "none").string()).bRead);
}

#ifndef _WIN32

TEST_F(RecordDir, TheWindowsFolderFollowsXdgStateHomeElseHome)
{
    {
        // CScopedEnv sets the variable only for its scope, and this inner block ends before
        // XDG_STATE_HOME is set again.
        CScopedEnv state("XDG_STATE_HOME", m_dir.string());
        EXPECT_EQ(WindowRecordDir(), m_dir.string() + "/pelorun");
    }
    // An empty XDG_STATE_HOME counts as unset, so the folder falls back to HOME/.local/state.
    CScopedEnv state("XDG_STATE_HOME", "");
    CScopedEnv home("HOME", "/home/op");
    EXPECT_EQ(WindowRecordDir(), "/home/op/.local/state/pelorun");
}
#else

TEST_F(RecordDir, TheWindowsFolderIsInTheLocalApplicationData)
{
    {
        CScopedEnv local("LOCALAPPDATA", "C:\\users\\op\\AppData\\Local");
        EXPECT_EQ(WindowRecordDir(), "C:\\users\\op\\AppData\\Local\\Pelorun\\records");
    }
    // Passing nullptr removes LOCALAPPDATA entirely, and the result is then an empty path.
    CScopedEnv none("LOCALAPPDATA", nullptr);
    EXPECT_EQ(WindowRecordDir(), "") << "no folder known, no record";
}
#endif

} // namespace
