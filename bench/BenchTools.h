#pragma once
// Helpers the benchmark programs share: clocks, order statistics, sample
// folders and the paths of the programs built beside them.
#include "samples/SampleFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The largest remote data file the loader takes: 255 records, 16 blocks.
constexpr int LARGEST_RECORDS = 255;
constexpr int LARGEST_BLOCKS = 16;

inline double Us(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

inline double ThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// The value at share p (0..1) of the sorted values; 0 when there are none.
inline double Quantile(std::vector<double> values, double p)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(values.size() - 1, at)];
}

inline double Median(const std::vector<double>& values)
{
    return Quantile(values, 0.5);
}

// A fresh folder under /tmp, removed with the object.
class CTempDir {
public:
    CTempDir()
    {
        char pattern[] = "/tmp/pelorun-bench-XXXXXX";
        if (::mkdtemp(pattern)) m_path = pattern;
    }
    ~CTempDir()
    {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// Both files at their largest: the host file over the whole program range,
// the remote data file with the most records and blocks the loader takes.
inline bool WriteLargestSamples(const std::string& host, const std::string& remote)
{
    return WriteSampleHostFile(host) && WriteSampleRemoteFile(remote, LARGEST_RECORDS, LARGEST_BLOCKS);
}

// A program of the build, found from this one's place in build/<preset>/bench.
inline std::string BuiltProgram(const std::string& relative)
{
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path().parent_path() / relative).string();
}

inline std::string MachineLine()
{
    return "(" + std::to_string(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN))) + " cores, shared; load " +
           [] {
               double load[1] = {0};
               char text[16];
               std::snprintf(text, sizeof text, "%.2f", ::getloadavg(load, 1) == 1 ? load[0] : -1.0);
               return std::string(text);
           }() +
           ")";
}

} // namespace bench
