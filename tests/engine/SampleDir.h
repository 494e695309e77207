#pragma once
// A temporary folder with the sample host and remote files, written by our
// own writers, removed with the object.
#include "samples/SampleFiles.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class CSampleDir {
public:
    CSampleDir()
    {
        char pattern[] = "/tmp/pelorun-engine-XXXXXX";
        const char* dir = ::mkdtemp(pattern);
        m_dir = dir ? dir : "";
        m_bWritten = dir && WriteSampleHostFile(HostPath()) && WriteSampleRemoteFile(RemotePath());
    }
    ~CSampleDir()
    {
        std::error_code ec;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ec);
    }
    CSampleDir(const CSampleDir&) = delete;
    CSampleDir& operator=(const CSampleDir&) = delete;

    bool IsWritten() const { return m_bWritten; }
    std::string Dir() const { return m_dir; }
    std::string HostPath() const { return m_dir + "/sample.JV"; }
    std::string RemotePath() const { return m_dir + "/sample.dat"; }

private:
    std::string m_dir;
    bool m_bWritten = false;
};
