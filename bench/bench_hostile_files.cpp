// How long the loaders take to refuse hostile files of 1 GB, and how much
// memory they take meanwhile. Each case runs in a child process of its own,
// so that its peak resident size is its alone. The files are sparse (or
// written once) in a temporary folder and removed afterwards.
#include "dialog/Settings.h"
#include "files/FileManage.h"
#include "platform/MessageBox.h"
#include "samples/SampleFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr long long HOSTILE_BYTES = 1LL << 30;

struct CHILD_RESULT {
    double dMs = 0;
    long nPeakKiB = 0;
    int nAccepted = 0;
};

// Runs load() in a child; its wall time, its peak resident size, its answer.
bool RunInChild(const std::function<bool()>& load, CHILD_RESULT& result)
{
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        ::close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool bAccepted = load();
        CHILD_RESULT child;
        child.dMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        child.nPeakKiB = usage.ru_maxrss;
        child.nAccepted = bAccepted ? 1 : 0;
        const bool bSent = ::write(fds[1], &child, sizeof child) == static_cast<ssize_t>(sizeof child);
        ::_exit(bSent ? 0 : 1);
    }
    ::close(fds[1]);
    const bool bRead = ::read(fds[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return bRead && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The bytes, then zeros up to HOSTILE_BYTES without writing them.
bool WriteSparse(const std::string& path, const std::vector<std::uint8_t>& head)
{
    if (!WriteBytesFile(path, head)) return false;
    std::error_code error;
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(HOSTILE_BYTES), error);
    return !error;
}

// A valid header and a record count of 0x7FFFFFFF, then records of ten
// empty fields (44 bytes each) until the file is 1 GB.
bool WriteRecordFlood(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto head = CDataFileBytes().Header().Int32(0x7FFFFFFF).Data();
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
    CDataFileBytes record;
    record.Int32(10);
    for (int f = 0; f < 10; ++f) record.Int32(0);
    std::vector<std::uint8_t> chunk;
    while (chunk.size() < (1u << 20)) chunk.insert(chunk.end(), record.Data().begin(), record.Data().end());
    long long nWritten = static_cast<long long>(head.size());
    while (nWritten < HOSTILE_BYTES) {
        const long long nTake = std::min<long long>(static_cast<long long>(chunk.size()), HOSTILE_BYTES - nWritten);
        out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(nTake));
        nWritten += nTake;
    }
    return static_cast<bool>(out.flush());
}

// One valid data record repeated until the file is 1 GB, no end record:
// every line parses, so the reader goes through all of it.
bool WriteRecordLines(const std::string& path)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string line = HexDataRecord(0x0000, {0x00, 0x30, 0x00, 0x00}) + "\r\n";
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += line;
    for (long long nWritten = 0; nWritten < HOSTILE_BYTES;) {
        const long long nTake = std::min<long long>(static_cast<long long>(chunk.size()), HOSTILE_BYTES - nWritten);
        out.write(chunk.data(), static_cast<std::streamsize>(nTake));
        nWritten += nTake;
    }
    return static_cast<bool>(out.flush());
}

void Report(const char* what, bool bRan, const CHILD_RESULT& r)
{
    if (!bRan) {
        std::printf("%-52s  (the measurement failed)\n", what);
        return;
    }
    std::printf("%-52s  %9.1f ms  peak %7.1f MiB  %s\n", what, r.dMs, static_cast<double>(r.nPeakKiB) / 1024.0,
                r.nAccepted ? "ACCEPTED" : "refused");
}

} // namespace

int main()
{
    SetMessageBoxSink([](const CString&, UINT) { return IDOK; });
    char pattern[] = "/tmp/pelorun_bench_hostile_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    const std::string countDat = dir + "/count.dat";
    const std::string floodDat = dir + "/records.dat";
    const std::string settings = dir + "/plr_bl.sav";
    const std::string recordsJv = dir + "/records.JV";
    const bool bMade = WriteSparse(countDat, {0xFF, 0xFF, 0xFF, 0x7F}) && WriteRecordFlood(floodDat) &&
                       WriteSparse(settings, {0xFF, 0xFF, 0xFF, 0x7F}) && WriteRecordLines(recordsJv);
    if (!bMade) {
        std::filesystem::remove_all(dir);
        return 1;
    }

    const auto loadRemote = [](const std::string& path) {
        return [path] {
            CFileManage loader;
            return loader.LoadRemoteFile(CString::FromUtf8(path)) != FALSE;
        };
    };
    CHILD_RESULT r;
    bool bRan = RunInChild(loadRemote(countDat), r);
    Report(".dat of 1 GB, first count 0x7FFFFFFF", bRan, r);
    bRan = RunInChild(loadRemote(floodDat), r);
    Report(".dat of 1 GB, records of ten empty fields", bRan, r);
    bRan = RunInChild([&] {
        SETTINGS_PATHS paths;
        ReadSettingsFile(CString::FromUtf8(settings), paths);
        return !paths.remoteFile.IsEmpty() || !paths.hostFile.IsEmpty();
    }, r);
    Report("plr_bl.sav of 1 GB, first count 0x7FFFFFFF", bRan, r);
    bRan = RunInChild([&] {
        CFileManage loader;
        return loader.LoadHostFile(CString::FromUtf8(recordsJv)) != FALSE;
    }, r);
    Report(".JV of 1 GB, one data record repeated, no end", bRan, r);

    std::filesystem::remove_all(dir);
    return 0;
}
