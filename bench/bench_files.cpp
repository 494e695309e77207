// Load times of the largest upgrade files the loaders accept: the host file
// over the whole program range and a data file of 255 records and 16 blocks.
// Prints the median of repeated loads; no goal is asserted here.
#include "files/FileManage.h"
#include "platform/MessageBox.h"
#include "tools/samples/SampleFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int BENCH_LOADS = 41;

double MedianMs(const std::function<BOOL()>& load, bool& allLoaded)
{
    std::vector<double> ms;
    allLoaded = true;
    for (int i = 0; i < BENCH_LOADS; ++i) {
        const auto start = std::chrono::steady_clock::now();
        allLoaded = load() && allLoaded;
        const auto stop = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void Report(const char* what, const std::string& path, double ms, bool loaded)
{
    const double kib = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
    std::printf("%-44s %7.0f KiB  median %7.3f ms over %d loads%s\n", what, kib, ms, BENCH_LOADS,
                loaded ? "" : "  (REFUSED: the figure is not a load)");
}

} // namespace

int main()
{
    SetMessageBoxSink([](const CString&, UINT) { return IDOK; });
    char pattern[] = "/tmp/pelorun_bench_files_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::string dir = pattern;
    const std::string host = dir + "/full.JV";
    const std::string remote = dir + "/largest.dat";
    if (!WriteSampleHostFile(host) || !WriteSampleRemoteFile(remote, 255, 16)) return 1;

    CFileManage loader;
    bool loaded = false;
    double ms = MedianMs([&] { return loader.LoadHostFile(CString::FromUtf8(host)); }, loaded);
    Report("host file, 44,032 four-byte groups (.JV)", host, ms, loaded);
    ms = MedianMs([&] { return loader.LoadRemoteFile(CString::FromUtf8(remote)); }, loaded);
    Report("remote data, 255 records, 16 blocks (.dat)", remote, ms, loaded);

    std::filesystem::remove_all(dir);
    return 0;
}
