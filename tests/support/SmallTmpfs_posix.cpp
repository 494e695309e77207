/*
 * Mounts a small tmpfs over a temporary folder, records why when it cannot, and fills it until
 * writes fail for lack of room.
 */
#include "tests/support/SmallTmpfs.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

CSmallTmpfs::CSmallTmpfs(const char* pszSize)
{
    if (!m_folder.IsMade()) {
        m_strWhy = "no temporary folder";
        return;
    }
    const std::string options = std::string("size=") + pszSize + ",mode=0755";
    m_bMounted = ::mount("tmpfs", m_folder.Root().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    // errno is read at once, before any other call can change it.
    if (!m_bMounted) m_strWhy = std::string("mount: ") + std::strerror(errno);
}

CSmallTmpfs::~CSmallTmpfs()
{
    // Runs before the folder member's destructor removes the folder; a detached unmount succeeds
    // even while files there are still open.
    if (m_bMounted) ::umount2(m_folder.Root().c_str(), MNT_DETACH);
}

bool CSmallTmpfs::Fill(const std::string& name) const
{
    const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // A write that finds less room than it asks for takes what there is;
    // the next one finds none.
    const char chunk[512] = {};
    ssize_t put = 0;
    do {
        put = ::write(fd, chunk, sizeof chunk);
    } while (put > 0);
    const bool bFull = put < 0 && errno == ENOSPC;
    ::close(fd);
    return bFull;
}
