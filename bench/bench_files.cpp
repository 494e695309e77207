// Load times of the largest upgrade files the loaders accept: the host file
// over the whole program range and a data file of 255 records and 16 blocks.
//  - warm: one process loads several such files in turn (round-robin, so no
//    figure rests on one file's bytes staying in the CPU caches), median;
//  - first load: a fresh process (`bench_files --first-load host|remote
//    FILE`) times its one load, which also pays for first touching the
//    images; median over several processes.
// The file bytes are in the page cache in both. No goal is asserted here.
#include "bench/BenchTools.h"
#include "files/FileManage.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <functional>

namespace {

constexpr int WARM_LOADS = 41;
constexpr int FRESH_PROCESSES = 7;

bool Load(CFileManage& loader, bool bHost, const std::string& path)
{
    const CString strPath = CString::FromUtf8(path);
    return (bHost ? loader.LoadHostFile(strPath) : loader.LoadRemoteFile(strPath)) != FALSE;
}

double WarmMedianMs(bool bHost, const std::vector<std::string>& paths, bool& allLoaded)
{
    CFileManage loader;
    std::vector<double> ms;
    allLoaded = true;
    for (int i = 0; i < WARM_LOADS; ++i) {
        const std::string& path = paths[static_cast<size_t>(i) % paths.size()];
        const auto start = bench::Clock::now();
        allLoaded = Load(loader, bHost, path) && allLoaded;
        ms.push_back(bench::Us(bench::Clock::now() - start) / 1000.0);
    }
    return bench::Median(ms);
}

// The first load of a fresh process, as its own program prints it.
double FirstLoadMedianMs(bool bHost, const std::string& path, bool& allLoaded)
{
    const std::string command =
        bench::BuiltProgram("bench/bench_files") + " --first-load " + (bHost ? "host " : "remote ") + path;
    std::vector<double> ms;
    allLoaded = true;
    for (int i = 0; i < FRESH_PROCESSES; ++i) {
        FILE* child = ::popen(command.c_str(), "r");
        double value = -1;
        if (!child || std::fscanf(child, "%lf", &value) != 1) allLoaded = false;
        if (child && ::pclose(child) != 0) allLoaded = false;
        if (value >= 0) ms.push_back(value);
    }
    return bench::Median(ms);
}

void Report(const char* what, const std::string& path, size_t nFiles, double warmMs, double firstMs, bool loaded)
{
    const double kib = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::printf("  %-40s %5.0f KiB  warm %7.3f ms (median of %d loads round-robin over %zu files)   "
                "first load in a fresh process %7.3f ms (median of %d)%s\n",
                what, kib, warmMs, WARM_LOADS, nFiles, firstMs, FRESH_PROCESSES,
                loaded ? "" : "  (REFUSED: the figure is not a load)");
}

int FirstLoad(const char* kind, const char* path)
{
    SetMessageBoxSink([](const CString&, UINT) { return IDOK; });
    CFileManage loader;
    const auto start = bench::Clock::now();
    const bool loaded = Load(loader, std::strcmp(kind, "host") == 0, path);
    std::printf("%.4f\n", bench::Us(bench::Clock::now() - start) / 1000.0);
    return loaded ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--first-load") == 0) return FirstLoad(argv[2], argv[3]);
    SetMessageBoxSink([](const CString&, UINT) { return IDOK; });
    bench::CTempDir dir;
    if (!dir.Ok()) return 1;
    std::vector<std::string> hosts;
    std::vector<std::string> remotes;
    for (int i = 0; i < 4; ++i) {
        // Half with the toolchain's CRLF line ends, half with LF.
        hosts.push_back(dir.Path("full" + std::to_string(i) + ".JV"));
        remotes.push_back(dir.Path("largest" + std::to_string(i) + ".dat"));
        if (!WriteTextFile(hosts.back(), BuildSampleHostText(i % 2 ? "\n" : "\r\n")) ||
            !WriteSampleRemoteFile(remotes.back(), bench::LARGEST_RECORDS, bench::LARGEST_BLOCKS)) {
            return 1;
        }
    }
    std::printf("bench_files %s\n", bench::MachineLine().c_str());
    bool warmOk = false;
    bool firstOk = false;
    double warm = WarmMedianMs(true, hosts, warmOk);
    double first = FirstLoadMedianMs(true, hosts[0], firstOk);
    Report("host file, 44,032 four-byte groups (.JV)", hosts[0], hosts.size(), warm, first, warmOk && firstOk);
    warm = WarmMedianMs(false, remotes, warmOk);
    first = FirstLoadMedianMs(false, remotes[0], firstOk);
    Report("remote data, 255 records, 16 blocks (.dat)", remotes[0], remotes.size(), warm, first, warmOk && firstOk);
    return 0;
}
