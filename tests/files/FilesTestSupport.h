#pragma once
// Shared pieces of the upgrade-file tests: a folder of their own for the
// fixtures, the loaders' message boxes recorded, a look at the images.
#include "files/FileManage.h"
#include "samples/SampleFiles.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A fresh folder per test, removed afterwards, with writers of its fixtures.
class CFixtureFolder {
public:
    std::string Path(const std::string& name) const { return m_folder.Path(name); }

    std::string Text(const std::string& name, const std::string& text) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteTextFile(path, text)) << path;
        return path;
    }

    std::string Bytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(WriteBytesFile(path, bytes)) << path;
        return path;
    }

private:
    CTempFolder m_folder{"pelorun-files"};
};

// Lets a test tell whether a load touched an image at all.
inline void MarkImage(DWORD (&image)[IMAGE_SLOTS], DWORD dwMark)
{
    for (DWORD& slot : image) slot = dwMark;
}

inline int CountSlotsNot(const DWORD (&image)[IMAGE_SLOTS], DWORD dwValue)
{
    int n = 0;
    for (DWORD slot : image) n += slot != dwValue ? 1 : 0;
    return n;
}
