#pragma once
// The loaders read from a named file, so each fuzz input goes into one file
// on a memory-backed folder, rewritten in place for every run.
#include "platform/MessageBox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

class CFuzzInputFile {
public:
    explicit CFuzzInputFile(const char* extension)
    {
        const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        m_path = std::string(dir) + "/pelorun_fuzz_" + std::to_string(getpid()) + extension;
        m_fd = open(m_path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (m_fd < 0) std::abort();
        // The loaders' message boxes would only slow the fuzzer down.
        SetMessageBoxSink([](const CString&, UINT) { return IDOK; });
    }
    ~CFuzzInputFile()
    {
        close(m_fd);
        unlink(m_path.c_str());
    }

    const std::string& Write(const std::uint8_t* data, size_t size)
    {
        if (ftruncate(m_fd, 0) != 0) std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t put = pwrite(m_fd, data + done, size - done, static_cast<off_t>(done));
            if (put <= 0) std::abort();
            done += static_cast<size_t>(put);
        }
        return m_path;
    }

private:
    std::string m_path;
    int m_fd = -1;
};
