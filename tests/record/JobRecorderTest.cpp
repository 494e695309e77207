// The record of a front end's jobs, from the engine's events: a line for
// every job that began, whatever ended it, naming the bytes that were
// loaded, and one word when a line cannot be written.
#include "platform/Sha256.h"
#include "record/JobRecorder.h"
#include "samples/SampleFiles.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Builds an engine note; by default it concerns the host job and carries no end.
ENGINE_NOTE Note(ENGINE_EVENT event, int nJob = JOB_HOST, JOB_END end = JOB_END_NONE)
{
    ENGINE_NOTE note;
    note.event = event;
    note.nJob = nJob;
    note.end = end;
    return note;
}

// Hex SHA-256 of a byte string, compared against the digest that a line records.
std::string Sha256Of(const std::string& bytes)
{
    CSha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinishHex();
}

class JobRecorder : public ::testing::Test {
protected:
    // The host file is written and loaded before every test, so m_files holds the loaded bytes
    // that each job line names.
    void SetUp() override
    {
        ASSERT_TRUE(WriteSampleHostFile(m_hostPath));
        ASSERT_TRUE(m_files.LoadHostFile(CString(m_hostPath)));
    }

    // Every line written so far.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        std::error_code ec;
        // With the error_code overload, a records folder that was never made ends the loop at
        // once, giving no lines instead of throwing.
        for (const auto& entry : fs::directory_iterator(m_folder.Path("records"), ec)) {
            const std::string text = ReadWholeFile(entry.path().string());
            // Only text ended by a newline counts as a line, so a tail without one is left out.
            for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
                lines.push_back(text.substr(start, end - start));
            }
        }
        return lines;
    }

    void Feed(CJobRecorder& recorder, std::initializer_list<ENGINE_NOTE> notes)
    {
        // Every note reaches the recorder with the same loaded files and the port /dev/ttyUSB0,
        // which the lines then show.
        for (const ENGINE_NOTE& note : notes) recorder.OnEngineEvent(note, m_files, CString("/dev/ttyUSB0"));
    }

    // Members are built in declaration order. The host path and the writer take their folders from
    // m_folder, and the recorder takes m_writer, so this order must stay. The recorder's loss
    // callback collects each reason in m_losses.
    CTempFolder m_folder{"pelorun-recorder"};
    const std::string m_hostPath = m_folder.Path("sample.JV");
    CFileManage m_files;
    CRecordWriter m_writer{CString(m_folder.Path("records")), FOLDER_SHARED};
    std::vector<std::string> m_losses;
    CJobRecorder m_recorder{{RECORD_PROGRAM_WINDOW, "", false}, &m_writer,
                            [this](const std::string& why) { m_losses.push_back(why); }};
};

struct END_CASE {
    const char* name;
    std::vector<ENGINE_NOTE> notes;   // after the host job began
    const char* pszClosedWith;        // EndOpenJob afterwards (null: none)
    const char* outcome;              // "" when no line is written
};

class JobEnds : public JobRecorder, public ::testing::WithParamInterface<END_CASE> {};

TEST_P(JobEnds, OneLinePerJobWhateverEndedIt)
{
    const END_CASE& c = GetParam();
    // One block sent and one resent come out as blocks_sent 2 and blocks_resent 1 in the line
    // checked below.
    Feed(m_recorder, {Note(ENGINE_JOB_STARTED), Note(ENGINE_BLOCK_SENT), Note(ENGINE_BLOCK_RESENT)});
    for (const ENGINE_NOTE& note : c.notes) Feed(m_recorder, {note});
    if (c.pszClosedWith) m_recorder.EndOpenJob(c.pszClosedWith);
    // Nothing later adds a second line for the same job.
    Feed(m_recorder, {Note(ENGINE_LINK_LOST, JOB_NONE)});
    m_recorder.EndOpenJob(RECORD_CLOSED);
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(std::string("\"job\":\"host\",\"outcome\":\"") + c.outcome + "\",\"began\":true"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find("\"blocks_sent\":2,\"blocks_resent\":1,\"port\":\"/dev/ttyUSB0\""), std::string::npos)
        << lines[0];
    // Whatever ended it, no job is left open and no loss was reported.
    EXPECT_FALSE(m_recorder.IsJobOpen());
    EXPECT_TRUE(m_losses.empty()) << m_losses.front();
}

// The first four cases end through the engine's own end event. A lost link or adapter, naming no
// job, still ends the open host job as link-lost. The last two end only through EndOpenJob with
// RECORD_CLOSED or RECORD_INTERRUPTED.
INSTANTIATE_TEST_SUITE_P(
    Ends, JobEnds,
    ::testing::Values(
        END_CASE{"Succeeded", {Note(ENGINE_JOB_ENDED, JOB_HOST, JOB_END_SUCCEEDED)}, nullptr, "succeeded"},
        END_CASE{"TimedOut", {Note(ENGINE_JOB_ENDED, JOB_HOST, JOB_END_TIMED_OUT)}, nullptr, "timed-out"},
        END_CASE{"IdentifyRefused", {Note(ENGINE_JOB_ENDED, JOB_HOST, JOB_END_IDENTIFY_REFUSED)}, nullptr,
                 "identify-refused"},
        END_CASE{"RefusedTooOften", {Note(ENGINE_JOB_ENDED, JOB_HOST, JOB_END_BLOCK_REFUSED_TOO_OFTEN)}, nullptr,
                 "block-refused-too-often"},
        // The engine ends no job when the line or the adapter goes.
        END_CASE{"PlugPulled", {Note(ENGINE_LINK_LOST, JOB_NONE)}, nullptr, "link-lost"},
        END_CASE{"AdapterGone", {Note(ENGINE_ADAPTER_LOST, JOB_NONE)}, nullptr, "link-lost"},
        END_CASE{"ReplyWithNoLink", {Note(ENGINE_JOB_ENDED, JOB_NONE, JOB_END_LINK_LOST)}, nullptr, "link-lost"},
        END_CASE{"WindowClosed", {}, RECORD_CLOSED, "closed"},
        END_CASE{"Signal", {}, RECORD_INTERRUPTED, "interrupted"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(JobRecorder, AStartThatNeverBecameAJobWritesNothing)
{
    // An end and a link loss that name no job, with no start before them, leave nothing open, so
    // the close that follows writes no line.
    Feed(m_recorder, {Note(ENGINE_JOB_ENDED, JOB_NONE, JOB_END_TIMED_OUT), Note(ENGINE_LINK_LOST, JOB_NONE)});
    m_recorder.EndOpenJob(RECORD_CLOSED);
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(m_recorder.HasBegun(JOB_HOST));
}

// The device got the bytes the loader read: a file replaced afterwards,
// under the same name, is not what the line names.
TEST_F(JobRecorder, TheLineNamesTheBytesThatWereLoadedNotTheFileNowThere)
{
    // The loaded bytes are kept, then a different file is renamed over the same name. The line
    // must still carry the SHA-256 and size of the kept bytes.
    const std::string loaded = ReadWholeFile(m_hostPath);
    const std::string other = m_folder.Path("other.JV");
    ASSERT_TRUE(WriteTextFile(other, BuildSampleHostText("\n")));
    fs::rename(other, m_hostPath);
    ASSERT_NE(ReadWholeFile(m_hostPath), loaded);
    Feed(m_recorder, {Note(ENGINE_JOB_STARTED), Note(ENGINE_JOB_ENDED, JOB_HOST, JOB_END_SUCCEEDED)});
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"sha256\":\"" + Sha256Of(loaded) + "\",\"size_bytes\":" + std::to_string(loaded.size())),
              std::string::npos)
        << lines[0];
}

TEST_F(JobRecorder, SimulatedRunsAndStationsAreMarkedAndNotBegunJobsSaySo)
{
    // A flasher recorder with station sim2, the simulated flag set and no loss callback.
    CJobRecorder recorder({RECORD_PROGRAM_FLASHER, "sim2", true}, &m_writer, nullptr);
    Feed(recorder, {Note(ENGINE_JOB_STARTED, JOB_REMOTE), Note(ENGINE_JOB_ENDED, JOB_REMOTE, JOB_END_FRAME_REFUSED)});
    ASSERT_TRUE(recorder.HasBegun(JOB_REMOTE));
    ASSERT_FALSE(recorder.HasBegun(JOB_HOST));
    // RecordNotBegun writes a line by itself for a job that never started. The line shows began
    // false, the loaded host file's path and digest, and a port that comes out as null because an
    // empty CString is passed.
    recorder.RecordNotBegun(JOB_HOST, RECORD_NOT_RUN, std::chrono::system_clock::now(), m_files.m_hostLoaded.strPath,
                            m_files.m_hostLoaded.digest, CString());
    const std::vector<std::string> lines = Lines();
    // The remote job's line comes first, in the order the lines were written.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(R"("program":"pelorun-flash","job":"remote","outcome":"frame-refused","began":true,)"
                            R"("simulated":true,)"),
              std::string::npos)
        << lines[0];
    EXPECT_NE(lines[0].find(R"("file":null)"), std::string::npos) << "no remote file was loaded: " << lines[0];
    EXPECT_NE(lines[0].find(R"("station":"sim2"})"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("job":"host","outcome":"not-run","began":false,"simulated":true,)"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[1].find(R"("port":null,"station":"sim2"})"), std::string::npos) << lines[1];
}

// The upgrade goes on; the front end says it once, not once a job.
TEST_F(JobRecorder, ALostLineIsToldOnce)
{
    // The writer's folder lies under a regular file, so no line can be written, yet two whole jobs
    // must call the loss callback only once.
    const std::string plain = m_folder.WriteText("plain", "x");
    CRecordWriter writer(CString(plain + "/records"), FOLDER_SHARED);
    std::vector<std::string> losses;
    CJobRecorder recorder({}, &writer, [&](const std::string& why) { losses.push_back(why); });
    for (int n = 0; n < 2; ++n) {
        Feed(recorder, {Note(ENGINE_JOB_STARTED), Note(ENGINE_JOB_ENDED, JOB_HOST, JOB_END_SUCCEEDED)});
    }
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_NE(losses[0].find("cannot make the record folder"), std::string::npos) << losses[0];
    // The writer itself also records that lines were lost.
    EXPECT_TRUE(writer.HasLostLines());
}

} // namespace
