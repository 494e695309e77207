#include "serial/PortList.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#include <string_view>
#include <vector>

namespace {

// The USB facts of the device a tty hangs off, found by walking up from it.
struct USB_FACTS {
    bool bOnUsb = false;
    bool bAdapterDriver = false;
    std::string strVendor;      // idVendor
    std::string strProductId;   // idProduct
    std::string strProduct;     // the product's name
};

// Reads a short sysfs attribute without its trailing newline; false when
// it cannot be read.
bool ReadAttribute(const std::string& path, std::string& value)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buf[256];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    ::close(fd);
    if (n < 0) return false;
    value.assign(buf, static_cast<size_t>(n));
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    return true;
}

std::string LinkBaseName(const std::string& path)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return {};
    const std::string link(target, static_cast<size_t>(n));
    const size_t slash = link.rfind('/');
    return slash == std::string::npos ? link : link.substr(slash + 1);
}

// The path with every link resolved, empty when it leads nowhere. The
// kernel names an open descriptor in one call, where realpath asks about
// every component of a deep sysfs path in turn; realpath stays for a
// system without /proc. When dirFd is a folder open at the first nDirChars
// of path, the rest is looked up from there, sparing the walk to it.
std::string RealPath(const std::string& path, int dirFd = AT_FDCWD, size_t nDirChars = 0)
{
    const int fd = ::openat(dirFd, path.c_str() + (dirFd == AT_FDCWD ? 0 : nDirChars), O_PATH | O_CLOEXEC);
    if (fd < 0) return {};
    char fdLink[32];
    std::snprintf(fdLink, sizeof fdLink, "/proc/self/fd/%d", fd);
    char real[PATH_MAX];
    const ssize_t n = ::readlink(fdLink, real, sizeof real);
    ::close(fd);
    if (n > 0 && n < static_cast<ssize_t>(sizeof real) && real[0] == '/') return std::string(real, static_cast<size_t>(n));
    return ::realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// A folder open for lookups from it, closed however the scan ends.
class CFolderFd {
public:
    explicit CFolderFd(const std::string& path) : m_fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~CFolderFd()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    CFolderFd(const CFolderFd&) = delete;
    CFolderFd& operator=(const CFolderFd&) = delete;

    // AT_FDCWD when the folder could not be opened: paths then go whole.
    int Get() const { return m_fd >= 0 ? m_fd : AT_FDCWD; }

private:
    int m_fd;
};

// Walks from the tty's device up to the USB device that carries idVendor,
// noting on the way whether the adapter's driver serves any level.
USB_FACTS ReadUsbFacts(std::string dir, const std::string& realRoot)
{
    USB_FACTS facts;
    for (int depth = 0; depth < 16 && dir.size() > realRoot.size() && dir.compare(0, realRoot.size(), realRoot) == 0; ++depth) {
        if (LinkBaseName(dir + "/driver") == ADAPTER_DRIVER) facts.bAdapterDriver = true;
        if (ReadAttribute(dir + "/idVendor", facts.strVendor)) {
            facts.bOnUsb = true;
            ReadAttribute(dir + "/idProduct", facts.strProductId);
            ReadAttribute(dir + "/product", facts.strProduct);
            return facts;
        }
        dir.erase(dir.rfind('/'));
    }
    return facts;
}

bool IsDigit(char c)
{
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The digits of a number that starts at pos, without leading zeros; pos
// moves past the number.
std::string_view TakeNumber(std::string_view text, size_t& pos)
{
    while (pos + 1 < text.size() && text[pos] == '0' && IsDigit(text[pos + 1])) ++pos;
    const size_t start = pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return text.substr(start, pos - start);
}

// Kernel names in the order people expect: ttyS2 before ttyS10.
bool KernelNameLess(std::string_view a, std::string_view b)
{
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            const std::string_view numA = TakeNumber(a, i);
            const std::string_view numB = TakeNumber(b, j);
            if (numA.size() != numB.size()) return numA.size() < numB.size();
            if (numA != numB) return numA < numB;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::vector<std::string> ListTtyNames(const std::string& classDir)
{
    DIR* dir = ::opendir(classDir.c_str());
    if (!dir) throw CString::Format("Could not read %s. (err=%lx)", classDir.c_str(), static_cast<unsigned long>(errno));
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return KernelNameLess(a, b); });
    return names;
}

CString DisplayName(const std::string& name, const USB_FACTS& facts)
{
    if (!facts.bOnUsb) return CString();  // the completion step gives it the kernel name
    if (::strcasecmp(facts.strVendor.c_str(), ADAPTER_USB_VENDOR) == 0 || facts.bAdapterDriver)
        return CString(ADAPTER_NAME) + CString(" (" + name + ")");
    if (facts.strProduct.empty()) return CString();
    return CString(facts.strProduct + " (" + name + ")");
}

// The sysfs facts every read of the port list shares.
struct TTY_CLASS {
    explicit TTY_CLASS(const std::string& sysfsRoot)
        : dir(sysfsRoot + "/class/tty"), names(ListTtyNames(dir)), realRoot(RealPath(sysfsRoot)), folder(dir)
    {
    }
    std::string dir;
    std::vector<std::string> names;  // in kernel-name order
    std::string realRoot;
    CFolderFd folder;
};

// The record of one tty, completed; false for a tty with no device behind
// it (virtual consoles, pseudo-terminals) or one that cannot be read.
bool ReadPort(const TTY_CLASS& ttys, const std::string& name, SSerInfo& info)
{
    const std::string deviceLink = ttys.dir + "/" + name + "/device";
    const std::string deviceDir = RealPath(deviceLink, ttys.folder.Get(), ttys.dir.size() + 1);
    if (deviceDir.empty()) return false;
    const USB_FACTS facts = ReadUsbFacts(deviceDir, ttys.realRoot);
    info = SSerInfo();
    info.strOpenPath = CString("/dev/" + name);
    info.strComName = CString(name);
    info.strDisplayName = DisplayName(name, facts);
    info.bOnUsb = facts.bOnUsb ? TRUE : FALSE;
    if (facts.bOnUsb) {
        info.strUsbVendorId = CString(facts.strVendor);
        info.strUsbProductId = CString(facts.strProductId);
    }
    CompleteSerInfo(info);
    return true;
}

// A tty whose class entry leads under a USB root hub ("usb1", "usb2", ...):
// only such a tty has a USB device above it, and so only such a tty can be
// the adapter. One readlink, where reading the port walks its whole device.
bool SitsUnderUsb(const TTY_CLASS& ttys, const std::string& name)
{
    char target[PATH_MAX];
    const int classFd = ttys.folder.Get();
    const std::string entry = classFd == AT_FDCWD ? ttys.dir + "/" + name : name;
    const ssize_t n = ::readlinkat(classFd, entry.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string_view path(target, static_cast<size_t>(n));
    for (size_t at = path.find("/usb"); at != std::string_view::npos; at = path.find("/usb", at + 1)) {
        if (at + 4 < path.size() && IsDigit(path[at + 4])) return true;
    }
    return false;
}

bool IsAdapter(const SSerInfo& info)
{
    return info.strDisplayName.Find(CString(ADAPTER_NAME)) >= 0;
}

} // namespace

void ListSerialPorts(SSerInfoList& list, const std::string& sysfsRoot)
{
    list.RemoveAll();
    const TTY_CLASS ttys(sysfsRoot);
    SSerInfo info;
    for (const std::string& name : ttys.names) {
        if (ReadPort(ttys, name, info)) list.Add(info);
    }
}

CString AdapterPortIn(const SSerInfoList& list)
{
    for (const SSerInfo& info : list) {
        if (IsAdapter(info)) return info.strOpenPath;
    }
    return CString();
}

CString FindAdapterPort(const std::string& sysfsRoot)
{
    try {
        // The same choice as AdapterPortIn over the whole list, in the same
        // order, reading only the ports that can be the adapter.
        const TTY_CLASS ttys(sysfsRoot);
        SSerInfo info;
        for (const std::string& name : ttys.names) {
            if (SitsUnderUsb(ttys, name) && ReadPort(ttys, name, info) && IsAdapter(info)) return info.strOpenPath;
        }
    } catch (...) {
        // No tty class to read, or no memory: no adapter this cycle.
    }
    return CString();
}

namespace {

// The link in byPathDir that resolves to the same file as openPath; empty
// when none does (none for a port off USB).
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
