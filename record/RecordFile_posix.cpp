#include "record/RecordFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* KindOf(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a regular file";
}

std::string Why(int nErrno)
{
    return std::string(" (") + std::strerror(nErrno) + ")";
}

// Opens the day's file for appending, never through a symbolic link, and
// only when it is a regular file; -1 with why in error otherwise.
int OpenDayFile(const std::string& path, FOLDER_ACCESS access, std::string& error)
{
    const mode_t mode = access == FOLDER_PRIVATE ? 0600 : 0666;
    // Read too: the last byte tells a torn tail. Non-blocking for the open
    // only: a named pipe would hold the upgrade.
    int fd = -1;
    do {
        fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP) {
            error = "the record " + path + " is a symbolic link, and the record is never written through one";
        } else if (errno == ENXIO || errno == EISDIR) {
            error = "the record " + path + " is " + (errno == EISDIR ? "a folder" : "a named pipe") +
                    ", not a regular file";
        } else {
            error = "cannot open the record " + path + Why(errno);
        }
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "the record " + path + " is " + KindOf(info.st_mode) + ", not a regular file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool Lock(int fd, int operation)
{
    while (::flock(fd, operation) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// true when the file is empty or ends in a newline.
bool EndsWithWholeLine(int fd, off_t size)
{
    if (size == 0) return true;
    char last = 0;
    return ::pread(fd, &last, 1, size - 1) == 1 && last == '\n';
}

// Under the lock: the size before, one write, and on failure the cut back
// to that size, which shrinks the file and so needs no space.
bool AppendLocked(int fd, const std::string& path, const std::string& line, std::string& error)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = "cannot read the size of the record " + path + Why(errno);
        return false;
    }
    const off_t size = info.st_size;
    const std::string whole = (EndsWithWholeLine(fd, size) ? "" : "\n") + line + "\n";
    ssize_t put = -1;
    do {
        put = ::write(fd, whole.data(), whole.size());
    } while (put < 0 && errno == EINTR);
    int nErrno = put < 0 ? errno : ENOSPC;
    bool bWritten = put == static_cast<ssize_t>(whole.size());
    if (bWritten && ::fsync(fd) != 0) {
        nErrno = errno;
        bWritten = false;
    }
    if (bWritten) return true;
    const bool bCut = ::ftruncate(fd, size) == 0;
    error = "cannot append to the record " + path + Why(nErrno) +
            (bCut ? "; the file was cut back to its last whole line" : "; the file could not be cut back");
    return false;
}

} // namespace

bool AppendToDayFile(const CString& folder, const std::string& fileName, const std::string& line,
                     FOLDER_ACCESS access, std::string& error)
{
    const std::string path = folder.ToPathBytes() + "/" + fileName;
    const int fd = OpenDayFile(path, access, error);
    if (fd < 0) return false;
    bool bAppended = false;
    if (Lock(fd, LOCK_EX)) {
        bAppended = AppendLocked(fd, path, line, error);
        Lock(fd, LOCK_UN);
    } else {
        error = "cannot lock the record " + path + Why(errno);
    }
    ::close(fd);
    return bAppended;
}

CString WindowRecordDir()
{
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        return CString::FromPathBytes(std::string(state) + "/pelorun");
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return CString::FromPathBytes(std::string(home) + "/.local/state/pelorun");
    }
    return {};
}

std::string SystemNameBytes(const CString& path)
{
    return path.ToPathBytes();
}
