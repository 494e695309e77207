#pragma once
// A 12 KiB tmpfs mounted on a fresh folder for the test's scope, to fill up
// as a full disk does. Mounting needs root (or the right to mount); where it
// is not given, IsMounted() is false and Why() says why, so the test skips
// with that reason.
#include "tests/support/TempFolder.h"

#include <string>

class CSmallTmpfs {
public:
    explicit CSmallTmpfs(const char* pszSize = "12k");
    ~CSmallTmpfs();
    CSmallTmpfs(const CSmallTmpfs&) = delete;
    CSmallTmpfs& operator=(const CSmallTmpfs&) = delete;

    bool IsMounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }
    std::string Path(const std::string& name) const { return m_folder.Path(name); }
    // Writes a file that takes every free byte; true when the disk is full.
    bool Fill(const std::string& name) const;

private:
    CTempFolder m_folder{"pelorun-tmpfs"};
    bool m_bMounted = false;
    std::string m_strWhy;
};

#define SKIP_UNLESS_MOUNTED(tmpfs) \
    if (!(tmpfs).IsMounted()) GTEST_SKIP() << "no small tmpfs to fill (" << (tmpfs).Why() << "); run as root to test a full disk"
