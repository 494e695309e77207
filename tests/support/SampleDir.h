#pragma once
// A temporary folder with the sample host and remote files, written by our
// own writers, removed with the object.
#include "samples/SampleFiles.h"
#include "tests/support/TempFolder.h"

#include <string>

class CSampleDir {
public:
    CSampleDir() : m_folder("pelorun-samples")
    {
        m_bWritten = m_folder.IsMade() && WriteSampleHostFile(HostPath()) && WriteSampleRemoteFile(RemotePath());
    }

    bool IsWritten() const { return m_bWritten; }
    std::string Dir() const { return m_folder.Root(); }
    std::string HostPath() const { return m_folder.Path("sample.JV"); }
    std::string RemotePath() const { return m_folder.Path("sample.dat"); }

private:
    CTempFolder m_folder;
    bool m_bWritten = false;
};
