/*
 * Makes folders and replaces files. MakeFolders walks the path one slash at a time and calls mkdir
 * on each prefix, accepting one that already exists as a folder. ReplaceFileWhole writes into a
 * mkostemp file beside the target, fsyncs and closes it, renames it over the target and then
 * fsyncs the parent folder. Any failure unlinks the temp file and reports the first errno through
 * Why.
 */
#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Why(const std::string& what, int nErrno)
{
    return what + " (" + std::strerror(nErrno) + ")";
}

bool MakeOneFolder(const std::string& path, mode_t mode, std::string& error)
{
    if (::mkdir(path.c_str(), mode) == 0) return true;
    const int nErrno = errno;
    struct stat info {};
    if (nErrno == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    // Something in the way that is not a folder is reported as ENOTDIR rather than EEXIST.
    error = Why("cannot make the folder " + path, nErrno == EEXIST ? ENOTDIR : nErrno);
    return false;
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // A zero-byte write makes no progress. Reporting ENOSPC stops the loop from spinning
            // and gives the caller an errno to show.
            if (put == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

// The rename itself is only as lasting as the folder's own entry.
void FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string ParentOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool MakeFolders(const CString& path, FOLDER_ACCESS access, std::string& error)
{
    const std::string bytes = path.ToPathBytes();
    const mode_t mode = access == FOLDER_PRIVATE ? 0700 : 0777;
    // The search starts at index 1 to skip a leading slash, so "/a/b" tries "/a" and then "/a/b".
    // Doubled slashes give prefixes that end in '/', and those are skipped.
    for (size_t slash = bytes.find('/', 1); ; slash = bytes.find('/', slash + 1)) {
        const std::string prefix = bytes.substr(0, slash);
        const bool bLast = slash == std::string::npos;
        if (!prefix.empty() && (bLast || bytes[slash - 1] != '/') && !MakeOneFolder(prefix, mode, error)) return false;
        if (bLast) return true;
    }
}

bool ReplaceFileWhole(const CString& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
    const std::string target = path.ToPathBytes();
    const std::string folder = ParentOf(target);
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // 0600
    if (fd < 0) {
        error = Why("cannot write beside " + target, errno);
        return false;
    }
    int nErrno = 0;
    // Only the first errno is kept, so a failed write is not hidden by a later close error.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) nErrno = errno;
    if (::close(fd) != 0 && nErrno == 0) nErrno = errno;
    if (nErrno == 0 && ::rename(temp.c_str(), target.c_str()) != 0) nErrno = errno;
    if (nErrno == 0) {
        FlushFolder(folder);
        return true;
    }
    ::unlink(temp.c_str());
    error = Why("cannot write " + target + "; it was left as it was", nErrno);
    return false;
}
