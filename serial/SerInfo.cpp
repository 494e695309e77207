#include "serial/PortList.h"

#include <filesystem>

void CompleteSerInfo(SSerInfo& info)
{
    if (info.strDisplayName.IsEmpty()) info.strDisplayName = info.strComName;
    if (!info.strDescription.IsEmpty()) return;
    info.strDescription = info.strDisplayName;
    const int open = info.strDescription.Find(CString(" ("));
    const int close = info.strDescription.Find(u')');
    if (open > 0 && close == info.strDescription.GetLength() - 1) info.strDescription = info.strDescription.Left(open);
}

namespace {

// The link in byPathDir that resolves to the same file as openPath; empty
// when none does (no such folder on Windows, none for a port off USB).
std::string ByPathLinkTo(const std::string& openPath, const std::string& byPathDir)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(byPathDir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code same;
        if (fs::equivalent(it->path(), openPath, same)) return it->path().string();
    }
    return "";
}

} // namespace

std::vector<std::string> AdapterStationPaths(const SSerInfoList& list, const std::string& byPathDir)
{
    const CString adapter(ADAPTER_NAME);
    std::vector<std::string> paths;
    for (const SSerInfo& info : list) {
        if (info.strDisplayName.Find(adapter) < 0) continue;
        const std::string openPath = info.strOpenPath.ToUtf8();
        const std::string link = ByPathLinkTo(openPath, byPathDir);
        paths.push_back(link.empty() ? openPath : link);
    }
    return paths;
}
