// Figures of the upgrade engine, both files at their largest (the host file
// over the whole program range, remote data of 255 records and 16 blocks):
//  1. the whole upgrade at the line pace against the bound the line sets:
//     every byte the device recorded (requests and answers, one direction
//     after the other, at 5,600 bytes/s), plus the pauses the device asks
//     for (10 ms before each later remote frame, 1,000 ms after the finish);
//     timed in this process (engine and device on a pty, from the engine's
//     start to the finish command on the line plus its pause), as the whole
//     `pelorun-flash --port` process from exec to exit against a paced
//     device in this process (each run over its own device's bound), and
//     once as `pelorun-flash --simulate --sim-line-rate`, whose built-in
//     device starts inside the timed process;
//  2. from the same in-process run, the turnaround through the real engine
//     and its threads at the line pace: the device's answer byte handed to
//     the pty -> the next block frame handed to the kernel by the tool.
//     Every turnaround starts from idle: the tool waits ~275 ms per block;
//  3. unpaced, the turnaround per host block on a pty (round trip, and the
//     engine's own share), median and 99th percentile;
//  4. the flasher's peak resident memory, read by /usr/bin/time from the
//     flasher itself (a separate device, and its built-in one).
// Nothing here fails on a slow machine: the figures are printed, not judged.
#include "bench/BenchTools.h"
#include "engine/QueuedEngine.h"
#include "files/FileManage.h"
#include "serial/SerialPortEx.h"
#include "devsim/DeviceSim.h"

#include <array>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using bench::Clock;
constexpr int DEADLINE_MS = 180000;

// ---- Every write(2) of this process, timed -----------------------------------
// The device and the tool share this process, so the moment an answer byte
// goes to the pty and the moment the next frame leaves the tool are both
// seen here, without a seam in the port.
struct WRITE_EVENT {
    int fd;
    int len;
    unsigned char first;
    long long ns;
};
constexpr size_t WRITE_LOG_CAPACITY = 1 << 16;
std::array<WRITE_EVENT, WRITE_LOG_CAPACITY> g_writes;
std::atomic<size_t> g_nWrites{0};
std::atomic<bool> g_bLogWrites{false};

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

} // namespace

extern "C" ssize_t write(int fd, const void* buf, size_t n)
{
    if (g_bLogWrites.load(std::memory_order_relaxed) && n > 0) {
        const size_t at = g_nWrites.fetch_add(1, std::memory_order_relaxed);
        if (at < WRITE_LOG_CAPACITY) {
            g_writes[at] = {fd, static_cast<int>(n), *static_cast<const unsigned char*>(buf), NowNs()};
        }
    }
    return ::syscall(SYS_write, fd, buf, n);
}

namespace {

std::vector<WRITE_EVENT> TakeWrites()
{
    g_bLogWrites = false;
    const size_t n = std::min(g_nWrites.load(), WRITE_LOG_CAPACITY);
    return {g_writes.begin(), g_writes.begin() + static_cast<std::ptrdiff_t>(n)};
}

bool IsPtyMaster(int fd)
{
    std::error_code ec;
    const auto target = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return !ec && target.string() == "/dev/ptmx";
}

// ---- The engine as the flasher drives it ---------------------------------------

std::unique_ptr<CSerialLink> PortFor(bool bLinePace)
{
    auto port = std::make_unique<CSerialPortEx>();
    port->SetDeviceAnswersAtOnce(bLinePace ? FALSE : TRUE);
    return port;
}

class CBenchEngine : public CQueuedEngine {
public:
    // bLinePace: the device keeps the line's pace though it sits on a
    // pseudo-terminal (false: it answers at once).
    CBenchEngine(const std::string& port, bool bLinePace)
        : CQueuedEngine(PortFor(bLinePace), [path = CString::FromUtf8(port)] { return path; })
    {
        m_blockSent.reserve(4096);
        m_handling.reserve(4096);
    }

    // Pumps by hand, to time the engine's own handling of each reply.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = Clock::now() + std::chrono::milliseconds(DEADLINE_MS);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            MSG msg;
            if (!Queue().GetMessage(msg, 5)) continue;
            const auto t0 = Clock::now();
            const size_t nBefore = m_blockSent.size();
            Engine().DispatchSerialMessage(msg);
            if (m_blockSent.size() != nBefore) m_handling.push_back(Clock::now() - t0);
        }
        return true;
    }
    bool ConnectAndStart(BOOL bRemote, BOOL bHost)
    {
        CUpgradeEngine& e = Engine();
        if (!e.IsSupervisorRunning()) e.StartSupervisor();
        if (!RunUntil([&] { return e.IsHostConnected() && e.State() == STATE_PROBE; })) return false;
        return e.RequestUpgrade(bRemote, bHost, FALSE) == START_ACCEPTED;
    }

    std::vector<Clock::time_point> m_blockSent;
    std::vector<Clock::duration> m_handling;
    int m_nFinishes = 0;
    int m_nFailures = 0;

protected:
    void FrontAppendLog(const CString&) override {}
    void FrontClearLog() override {}
    void FrontSetProgress(int) override {}
    void OnEngineEvent(const ENGINE_NOTE& note) override
    {
        switch (note.event) {
        case ENGINE_BLOCK_SENT:
        case ENGINE_BLOCK_RESENT:
            m_blockSent.push_back(Clock::now());
            return;
        case ENGINE_FINISH_SENT:
            ++m_nFinishes;
            return;
        case ENGINE_JOB_ENDED:
            if (note.end != JOB_END_SUCCEEDED) ++m_nFailures;
            return;
        case ENGINE_LINK_LOST:
            ++m_nFailures;
            return;
        default:
            return;
        }
    }
};

int AnswerLength(const SIM_FRAME& frame, const SIM_OPTIONS& options)
{
    if (!frame.bAnswered) return 0;
    switch (frame.opcode) {
    case SIM_CMD_IDENTIFY: return static_cast<int>(options.identification.size());
    case SIM_CMD_READ: return options.nReadReplyLen;
    default: return options.nBlockAnswerLen;
    }
}

// What the line itself costs: the bytes the device recorded (its frames and
// answers, and each probe it counted with its ready answer) and the pauses
// it asks for.
struct LINE_BOUND {
    long long nFrameBytes = 0;
    int nRemoteFrames = 0;
    int nHostFrames = 0;
    int nProbesSeen = 0;
    double lineMs = 0;
    double pauseMs = 0;
    double Ms() const { return lineMs + pauseMs; }
};

LINE_BOUND BoundFromDevice(const CDeviceSim& sim, int nFinishPauseMs)
{
    const SIM_OPTIONS options = sim.Options();
    LINE_BOUND b;
    for (const SIM_FRAME& f : sim.Frames()) {
        b.nFrameBytes += f.nLength + AnswerLength(f, options);
        b.nRemoteFrames += f.opcode == SIM_CMD_WRITE_REMOTE ? 1 : 0;
        b.nHostFrames += f.opcode == SIM_CMD_WRITE_HOST ? 1 : 0;
    }
    b.nProbesSeen = sim.Counters().nProbes;
    const long long nBytes = b.nFrameBytes + 2LL * b.nProbesSeen;
    b.lineMs = 1000.0 * static_cast<double>(nBytes) / options.nBytesPerSecond;
    b.pauseMs = 10.0 * std::max(0, b.nRemoteFrames - 1) + nFinishPauseMs;
    return b;
}

struct TURNAROUNDS {
    std::vector<double> hostUs;    // answer -> next host block
    std::vector<double> remoteUs;  // answer -> next remote frame, less the 10 ms pause
    long long finishOutNs = 0;     // the finish command handed to the kernel
};

// Pairs each block frame the tool wrote with the device's last write to
// the tool before it: the answer that frame followed.
TURNAROUNDS TurnaroundsFromWrites(const std::vector<WRITE_EVENT>& writes)
{
    std::map<int, bool> isDevice;
    for (const WRITE_EVENT& w : writes) {
        if (!isDevice.count(w.fd)) isDevice[w.fd] = IsPtyMaster(w.fd);
    }
    TURNAROUNDS t;
    long long lastAnswerNs = -1;
    for (const WRITE_EVENT& w : writes) {
        if (isDevice[w.fd]) {
            lastAnswerNs = w.ns;
            continue;
        }
        if (w.first == SIM_CMD_FINISH) t.finishOutNs = w.ns;
        const bool bHost = w.first == SIM_CMD_WRITE_HOST && w.len >= SIM_HOST_FRAME_LEN - SIM_CHECKSUM_LEN;
        const bool bRemote = w.first == SIM_CMD_WRITE_REMOTE && w.len >= SIM_REMOTE_FRAME_LEN - SIM_CHECKSUM_LEN;
        if (lastAnswerNs < 0 || (!bHost && !bRemote)) continue;
        const double us = static_cast<double>(w.ns - lastAnswerNs) / 1000.0;
        if (bHost) t.hostUs.push_back(us);
        // The first remote frame follows the read reply without a pause.
        if (bRemote && us > 5000) t.remoteUs.push_back(us - 10000.0);
        lastAnswerNs = -1;
    }
    return t;
}

void PrintSpread(const char* what, const std::vector<double>& us)
{
    if (us.empty()) return;
    std::printf("  %-46s median %7.0f us   p99 %7.0f us   max %7.0f us   (%zu samples)\n", what,
                bench::Median(us), bench::Quantile(us, 0.99), bench::Quantile(us, 1.0), us.size());
}

// One whole upgrade in this process at the line pace; FALSE when it did not complete.
bool RunPacedInProcess(const std::string& host, const std::string& remote, LINE_BOUND& bound, double& measuredMs)
{
    SIM_OPTIONS options;
    options.bThrottle = true;
    CDeviceSim sim(options);
    if (!sim.Start()) return false;
    CBenchEngine engine(sim.PortPath(), true);
    if (engine.Engine().LoadRemoteFile(CString::FromUtf8(remote)) != FILE_LOADED ||
        engine.Engine().LoadHostFile(CString::FromUtf8(host)) != FILE_LOADED) {
        return false;
    }
    g_nWrites = 0;
    g_bLogWrites = true;
    const long long startNs = NowNs();
    if (!engine.ConnectAndStart(TRUE, TRUE) ||
        !engine.RunUntil([&] { return engine.m_nFinishes == 1 || engine.m_nFailures > 0; }) ||
        engine.m_nFailures > 0) {
        g_bLogWrites = false;
        return false;
    }
    // The finish event can come before the reader thread has written the command.
    if (!sim.WaitForFinish(DEADLINE_MS)) {
        g_bLogWrites = false;
        return false;
    }
    const TURNAROUNDS turns = TurnaroundsFromWrites(TakeWrites());
    bound = BoundFromDevice(sim, engine.Engine().Timing().nFinishPauseMs);
    // The finish takes its two bytes of line time, then the pause the device needs.
    const double finishLineMs = 2000.0 / options.nBytesPerSecond;
    measuredMs = static_cast<double>(turns.finishOutNs - startNs) / 1e6 + finishLineMs + engine.Engine().Timing().nFinishPauseMs;

    std::printf("turnaround at the line pace, through the engine and its threads, from idle (one whole upgrade)\n");
    std::printf("  span: the device's answer byte handed to the pty -> the tool's write(2) of the next block frame\n");
    PrintSpread("host blocks:", turns.hostUs);
    PrintSpread("remote frames (less the 10 ms remote pause):", turns.remoteUs);
    return turns.finishOutNs > 0;
}

struct SPAWNED {
    int nExit = -1;
    double wallMs = 0;
};

SPAWNED SpawnAndWait(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    SPAWNED result;
    pid_t pid = 0;
    const auto start = Clock::now();
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return result;
    result.wallMs = bench::Us(Clock::now() - start) / 1000.0;
    result.nExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void BenchPacedUpgrade(const std::string& host, const std::string& remote)
{
    LINE_BOUND bound;
    double inProcessMs = 0;
    if (!RunPacedInProcess(host, remote, bound, inProcessMs)) {
        std::printf("bench_engine: the paced upgrade in this process did not complete\n");
        return;
    }
    const int runs = std::max(1, std::atoi(std::getenv("BENCH_UPGRADE_RUNS") ? std::getenv("BENCH_UPGRADE_RUNS") : "3"));
    const std::string flasher = bench::BuiltProgram("tools/flash/pelorun-flash");
    // The device lives in this process, so that the flasher's time from exec
    // to exit holds only the flasher, and each run's bound comes from the
    // bytes its own device recorded.
    std::vector<double> wholeMs;
    std::vector<double> ratios;
    int nFailed = 0;
    for (int i = 0; i < runs; ++i) {
        SIM_OPTIONS options;
        options.bThrottle = true;
        CDeviceSim sim(options);
        if (!sim.Start()) {
            ++nFailed;
            continue;
        }
        const SPAWNED run = SpawnAndWait({flasher, "--port", sim.PortPath(), "--host", host, "--remote", remote, "--quiet"});
        if (run.nExit != 0 || !sim.WaitForFinish(DEADLINE_MS)) {
            ++nFailed;
            continue;
        }
        wholeMs.push_back(run.wallMs);
        ratios.push_back(run.wallMs / BoundFromDevice(sim, ENGINE_TIMING().nFinishPauseMs).Ms());
    }
    // The built-in device beside it: its start-up (6 MiB of erased memory)
    // counts in the process's time.
    const SPAWNED simulated =
        SpawnAndWait({flasher, "--simulate", "--sim-line-rate", "--host", host, "--remote", remote, "--quiet"});
    std::printf("whole upgrade at the line pace, both files at their largest (%d remote frames, %d host blocks)\n",
                bound.nRemoteFrames, bound.nHostFrames);
    std::printf("  bound: %lld bytes the device recorded (frames and answers %lld, %d probes and their answers) at "
                "%d B/s = %.1f ms; + %d remote pauses of 10 ms + the finish pause = %.1f ms\n",
                bound.nFrameBytes + 2LL * bound.nProbesSeen, bound.nFrameBytes, bound.nProbesSeen,
                SIM_LINE_BYTES_PER_SECOND, bound.lineMs, std::max(0, bound.nRemoteFrames - 1), bound.Ms());
    std::printf("  in this process (engine start -> finish on the line + its pause): %.1f ms, ratio %.4f (1 run)\n",
                inProcessMs, inProcessMs / bound.Ms());
    if (wholeMs.empty()) {
        std::printf("  pelorun-flash --port <a paced device in this process>: no run succeeded\n");
    } else {
        std::printf("  pelorun-flash --port <a paced device in this process>, exec -> exit: median %.1f ms (min %.1f, "
                    "max %.1f) over %zu runs, %d failed; ratio to each run's own bound: median %.4f (min %.4f, "
                    "max %.4f) (goal <= 1.005)\n",
                    bench::Median(wholeMs), bench::Quantile(wholeMs, 0), bench::Quantile(wholeMs, 1), wholeMs.size(),
                    nFailed, bench::Median(ratios), bench::Quantile(ratios, 0), bench::Quantile(ratios, 1));
    }
    if (simulated.nExit != 0) {
        std::printf("  pelorun-flash --simulate --sim-line-rate: the run failed\n");
        return;
    }
    std::printf("  pelorun-flash --simulate --sim-line-rate, exec -> exit: %.1f ms (1 run), ratio %.4f\n",
                simulated.wallMs, simulated.wallMs / bound.Ms());
}

void BenchTurnaroundUnpaced(const std::string& host)
{
    constexpr int RUNS = 10;
    CDeviceSim sim;
    if (!sim.Start()) return;
    CBenchEngine engine(sim.PortPath(), false);  // this device answers at once
    ENGINE_TIMING timing = engine.Engine().Timing();
    timing.nFinishPauseMs = 0;
    engine.Engine().SetTiming(timing);
    if (engine.Engine().LoadHostFile(CString::FromUtf8(host)) != FILE_LOADED) return;
    std::vector<double> roundTrips;
    for (int run = 0; run < RUNS; ++run) {
        engine.m_blockSent.clear();
        const int nFinishes = engine.m_nFinishes;
        if (!engine.ConnectAndStart(FALSE, TRUE) ||
            !engine.RunUntil([&] { return engine.m_nFinishes > nFinishes || engine.m_nFailures > 0; }) ||
            engine.m_nFailures > 0) {
            std::printf("bench_engine: the unpaced upgrade did not complete\n");
            return;
        }
        for (size_t i = 1; i < engine.m_blockSent.size(); ++i) {
            roundTrips.push_back(bench::Us(engine.m_blockSent[i] - engine.m_blockSent[i - 1]));
        }
    }
    std::vector<double> handling;
    for (const auto& d : engine.m_handling) handling.push_back(bench::Us(d));
    std::printf("unpaced host blocks on a pty (%d upgrades of 74 blocks)\n", RUNS);
    PrintSpread("block to block (whole round trip):", roundTrips);
    PrintSpread("engine alone: reply in -> next frame to the port:", handling);
}

// A median of nothing would read as a flasher of 0 MiB.
void PrintPeak(const char* what, const std::vector<double>& mib)
{
    if (mib.empty()) {
        std::printf("%sno run succeeded\n", what);
        return;
    }
    std::printf("%s%.1f MiB\n", what, bench::Median(mib));
}

// The flasher's peak resident set as /usr/bin/time reads it from the
// flasher's own rusage (time forks, so its child starts small).
long PeakKiBByTime(std::vector<std::string> args, const std::string& out, int& nExit)
{
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", out});
    nExit = SpawnAndWait(args).nExit;
    std::ifstream in(out);
    long kib = -1;
    in >> kib;
    return kib;
}

void BenchFlasherMemory(const std::string& host, const std::string& remote, const bench::CTempDir& dir)
{
    if (::access("/usr/bin/time", X_OK) != 0) {
        std::printf("flasher peak memory: /usr/bin/time is missing (scripts/deps.sh bench installs it)\n");
        return;
    }
    constexpr int RUNS = 5;
    const std::string flasher = bench::BuiltProgram("tools/flash/pelorun-flash");
    const std::string out = dir.Path("time.out");
    std::vector<double> separate;
    std::vector<double> builtIn;
    int nExit = -1;
    int nFailed = 0;
    for (int i = 0; i < RUNS; ++i) {
        CDeviceSim sim;  // answers at once, so the flasher is told so
        if (!sim.Start()) return;
        long kib = PeakKiBByTime({flasher, "--port", sim.PortPath(), "--unpaced", "--host", host, "--remote", remote},
                                 out, nExit);
        if (kib > 0 && nExit == 0) separate.push_back(static_cast<double>(kib) / 1024.0); else ++nFailed;
        kib = PeakKiBByTime({flasher, "--simulate", "--host", host, "--remote", remote}, out, nExit);
        if (kib > 0 && nExit == 0) builtIn.push_back(static_cast<double>(kib) / 1024.0); else ++nFailed;
    }
    std::printf("flasher peak resident memory, both files at their largest (/usr/bin/time -f %%M, the flasher's own "
                "maximum RSS), median of %d runs (goal < 24 MiB); %d of %d runs failed\n", RUNS, nFailed, 2 * RUNS);
    PrintPeak("  against a device in another process:             ", separate);
    PrintPeak("  --simulate (the built-in device's memory counted): ", builtIn);
}

} // namespace

int main()
{
    bench::CTempDir dir;
    const std::string host = dir.Path("largest.JV");
    const std::string remote = dir.Path("largest.dat");
    if (!dir.Ok() || !bench::WriteLargestSamples(host, remote)) {
        std::printf("bench_engine: cannot write the sample files\n");
        return 1;
    }
    std::printf("bench_engine %s\n", bench::MachineLine().c_str());
    BenchTurnaroundUnpaced(host);
    BenchFlasherMemory(host, remote, dir);
    BenchPacedUpgrade(host, remote);
    return 0;
}
