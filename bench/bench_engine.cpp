// Figures of the upgrade engine:
//  1. a whole upgrade (remote data of 13,940 words, then the host's 74 blocks)
//     on the simulated device paced at the line rate, against the bound the
//     line itself sets: every byte exchanged, one direction after the other,
//     plus the fixed pauses (10 ms before each later remote frame, 1,000 ms
//     after the finish command); goal: measured / bound <= 1.02;
//  2. unpaced, the turnaround per host block: the round trip from one block
//     to the next, and the engine's own share (reply handed over to next
//     frame handed to the port); median and 99th percentile;
//  3. the flasher's peak resident memory during an upgrade (goal < 24 MiB),
//     as a separate process against a simulated device in this one.
#include "engine/QueuedEngine.h"
#include "files/FileManage.h"
#include "serial/SerialPortEx.h"
#include "tools/samples/SampleFiles.h"
#include "tools/sim/DeviceSim.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int DEADLINE_MS = 120000;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class CBenchEngine : public CQueuedEngine {
public:
    explicit CBenchEngine(const std::string& port)
        : CQueuedEngine(std::make_unique<CSerialPortEx>(), [path = CString::FromUtf8(port)] { return path; })
    {
        m_blockSent.reserve(4096);
        m_handling.reserve(4096);
    }
    ~CBenchEngine() override { EndSupervisor(); }

    // Pumps by hand, to time the engine's own handling of each reply.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            MSG msg;
            if (!Queue().GetMessage(msg, 5)) continue;
            if (msg.message == WM_ENGINE_EVENT) {
                OnFrontEvent(static_cast<ENGINE_EVENT>(msg.wParam), static_cast<int>(msg.lParam));
                continue;
            }
            const auto t0 = Clock::now();
            const size_t nBefore = m_blockSent.size();
            DispatchSerialMessage(msg);
            if (m_blockSent.size() != nBefore) m_handling.push_back(Clock::now() - t0);
        }
        return true;
    }
    void ConnectAndStart(BOOL bRemote, BOOL bHost)
    {
        if (!m_pSupervisorThread) StartSupervisor();
        RunUntil([&] { return m_bHostConnected && m_nState == STATE_PROBE; });
        m_bUpgradeRemote = bRemote;
        m_bUpgradeHost = bHost;
        m_bStartRequest = TRUE;
    }

    std::vector<Clock::time_point> m_blockSent;
    std::vector<Clock::duration> m_handling;
    Clock::time_point m_firstJobStart{};
    Clock::time_point m_finishSent{};
    int m_nFinishes = 0;
    int m_nFailures = 0;

protected:
    void FrontAppendLog(const CString&) override {}
    void FrontClearLog() override {}
    void FrontSetProgress(int) override {}
    void OnFrontEvent(ENGINE_EVENT event, int) override
    {
        const auto now = Clock::now();
        switch (event) {
        case ENGINE_JOB_STARTED:
            if (m_firstJobStart == Clock::time_point{}) m_firstJobStart = now;
            return;
        case ENGINE_BLOCK_SENT:
        case ENGINE_BLOCK_RESENT:
            m_blockSent.push_back(now);
            return;
        case ENGINE_FINISH_SENT:
            m_finishSent = now;
            ++m_nFinishes;
            return;
        case ENGINE_JOB_FAILED:
        case ENGINE_LINK_LOST:
            ++m_nFailures;
            return;
        default:
            return;
        }
    }
};

struct SAMPLES {
    std::string dir;
    std::string host;
    std::string remote;
};

SAMPLES WriteSamples()
{
    char pattern[] = "/tmp/pelorun-bench-XXXXXX";
    SAMPLES s;
    if (!::mkdtemp(pattern)) return s;
    s.dir = pattern;
    s.host = s.dir + "/sample.JV";
    s.remote = s.dir + "/sample.dat";
    if (!WriteSampleHostFile(s.host) || !WriteSampleRemoteFile(s.remote, 3, 6)) s.dir.clear();
    return s;
}

int AnswerLength(const SIM_FRAME& frame, const SIM_OPTIONS& options)
{
    if (!frame.bAnswered) return 0;
    switch (frame.opcode) {
    case SIM_CMD_IDENTIFY: return static_cast<int>(options.identification.size());
    case SIM_CMD_READ: return options.nReadReplyLen;
    case SIM_CMD_PROBE: return options.nReadyReplyLen;
    default: return options.nBlockAnswerLen;
    }
}

bool BenchPacedUpgrade(const SAMPLES& samples)
{
    SIM_OPTIONS options;
    options.bThrottle = true;
    CDeviceSim sim(options);
    if (!sim.Start()) return false;
    CBenchEngine engine(sim.PortPath());
    if (!engine.m_fileManage.LoadRemoteFile(CString::FromUtf8(samples.remote)) ||
        !engine.m_fileManage.LoadHostFile(CString::FromUtf8(samples.host))) {
        return false;
    }
    engine.ConnectAndStart(TRUE, TRUE);
    // The frames before the job starts (probes, the starting ready answer)
    // are outside both the measurement and the bound.
    if (!engine.RunUntil([&] { return engine.m_firstJobStart != Clock::time_point{}; })) return false;
    const size_t nFramesBefore = sim.Frames().size();
    if (!engine.RunUntil([&] { return engine.m_nFinishes == 1 || engine.m_nFailures > 0; })) return false;
    if (engine.m_nFailures > 0) return false;
    // The end: the device has taken the finish and the pause after it is over,
    // which the supervisor's next probe shows.
    const int nProbes = sim.Counters().nProbes;
    if (!sim.WaitForProbes(nProbes + 1, DEADLINE_MS)) return false;
    const auto end = Clock::now();

    const std::vector<SIM_FRAME> frames = sim.Frames();
    long long nBytes = 0;
    int nRemoteFrames = 0;
    int nHostFrames = 0;
    bool bFinished = false;
    for (size_t i = nFramesBefore; i < frames.size() && !bFinished; ++i) {
        const SIM_FRAME& f = frames[i];
        nBytes += f.nLength + AnswerLength(f, options);
        nRemoteFrames += f.opcode == SIM_CMD_WRITE_REMOTE ? 1 : 0;
        nHostFrames += f.opcode == SIM_CMD_WRITE_HOST ? 1 : 0;
        bFinished = f.opcode == SIM_CMD_FINISH;
    }
    const double lineMs = 1000.0 * static_cast<double>(nBytes) / options.nBytesPerSecond;
    const double pauseMs = 10.0 * (nRemoteFrames - 1) + 1000.0;
    const double boundMs = lineMs + pauseMs;
    const double measuredMs = Ms(end - engine.m_firstJobStart);
    std::printf("paced upgrade (%d remote frames of %d words, %d host blocks, line %d bytes/s)\n", nRemoteFrames,
                engine.m_fileManage.m_nRemoteWords, nHostFrames, options.nBytesPerSecond);
    std::printf("  bytes exchanged:  %lld\n", nBytes);
    std::printf("  bound:            %.0f ms (line %.0f ms + pauses %.0f ms)\n", boundMs, lineMs, pauseMs);
    std::printf("  measured:         %.0f ms\n", measuredMs);
    std::printf("  ratio:            %.4f (goal <= 1.02)\n", measuredMs / boundMs);
    return true;
}

void PrintPercentiles(const char* what, std::vector<double> values)
{
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    const double median = values[values.size() / 2];
    const double p99 = values[std::min(values.size() - 1, values.size() * 99 / 100)];
    std::printf("  %-34s median %8.1f us   p99 %8.1f us   (%zu samples)\n", what, median, p99, values.size());
}

bool BenchTurnaround(const SAMPLES& samples)
{
    constexpr int RUNS = 10;
    CDeviceSim sim;
    if (!sim.Start()) return false;
    CBenchEngine engine(sim.PortPath());
    engine.m_timing.nFinishPauseMs = 0;
    if (!engine.m_fileManage.LoadHostFile(CString::FromUtf8(samples.host))) return false;
    std::vector<double> roundTrips;
    for (int run = 0; run < RUNS; ++run) {
        engine.m_blockSent.clear();
        const int nFinishes = engine.m_nFinishes;
        engine.ConnectAndStart(FALSE, TRUE);
        if (!engine.RunUntil([&] { return engine.m_nFinishes > nFinishes || engine.m_nFailures > 0; })) return false;
        if (engine.m_nFailures > 0) return false;
        for (size_t i = 1; i < engine.m_blockSent.size(); ++i) {
            roundTrips.push_back(Ms(engine.m_blockSent[i] - engine.m_blockSent[i - 1]) * 1000);
        }
    }
    std::vector<double> handling;
    for (const auto& d : engine.m_handling) handling.push_back(Ms(d) * 1000);
    std::printf("unpaced host blocks on a pty (%d upgrades of 74 blocks)\n", RUNS);
    PrintPercentiles("block to block (whole round trip):", roundTrips);
    PrintPercentiles("engine: reply in to next frame out:", handling);
    return true;
}

std::string FlasherPath()
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / "tools/flash/pelorun-flash").string();
}

// Runs the flasher to its end and returns its peak resident set in KiB.
long PeakRssKiB(const std::vector<std::string>& args, int& nExit)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) return -1;
    nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return usage.ru_maxrss;
}

void BenchFlasherMemory(const SAMPLES& samples)
{
    const std::string flasher = FlasherPath();
    std::printf("flasher peak resident memory during an upgrade (goal < 24 MiB)\n");
    CDeviceSim sim;
    if (!sim.Start()) return;
    int nExit = -1;
    const long kib = PeakRssKiB({flasher, "--port", sim.PortPath(), "--host", samples.host, "--remote", samples.remote}, nExit);
    std::printf("  against a separate device:        %.1f MiB (exit %d)\n", static_cast<double>(kib) / 1024.0, nExit);
    const long kibSim =
        PeakRssKiB({flasher, "--simulate", "--host", samples.host, "--remote", samples.remote}, nExit);
    std::printf("  with its built-in device (--simulate, device memory included): %.1f MiB (exit %d)\n",
                static_cast<double>(kibSim) / 1024.0, nExit);
}

} // namespace

int main()
{
    const SAMPLES samples = WriteSamples();
    if (samples.dir.empty()) {
        std::printf("bench_engine: cannot write the sample files\n");
        return 1;
    }
    if (!BenchTurnaround(samples)) std::printf("bench_engine: the unpaced upgrade did not complete\n");
    BenchFlasherMemory(samples);
    if (!BenchPacedUpgrade(samples)) std::printf("bench_engine: the paced upgrade did not complete\n");
    std::error_code ec;
    std::filesystem::remove_all(samples.dir, ec);
    return 0;
}
