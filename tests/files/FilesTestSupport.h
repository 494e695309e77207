#pragma once
// Shared pieces of the upgrade-file tests: a folder of their own for the
// fixtures, and a recorder for the message boxes the loaders show.
#include "files/FileManage.h"
#include "platform/MessageBox.h"
#include "samples/SampleFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

// Records every message box text (UTF-8) while it lives.
class CMessageRecorder {
public:
    CMessageRecorder()
        : m_previous(SetMessageBoxSink([this](const CString& text, UINT type) {
              m_texts.push_back(text.ToUtf8());
              m_types.push_back(type);
              return IDOK;
          }))
    {
    }
    ~CMessageRecorder() { SetMessageBoxSink(std::move(m_previous)); }
    CMessageRecorder(const CMessageRecorder&) = delete;
    CMessageRecorder& operator=(const CMessageRecorder&) = delete;

    const std::vector<std::string>& Texts() const { return m_texts; }
    const std::vector<UINT>& Types() const { return m_types; }

private:
    MessageBoxSink m_previous;
    std::vector<std::string> m_texts;
    std::vector<UINT> m_types;
};

// A fresh folder per test, removed afterwards.
class CFixtureFolder {
public:
    CFixtureFolder()
    {
        // create_directory refuses a folder that exists, so a name it
        // accepts is this test's alone (mkdtemp is not in every C library).
        std::random_device random;
        std::error_code ec;
        for (int attempt = 0; attempt < 100 && m_dir.empty(); ++attempt) {
            const auto candidate = std::filesystem::temp_directory_path(ec) / ("pelorun_files_" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, ec)) m_dir = candidate;
        }
    }
    ~CFixtureFolder()
    {
        std::error_code ignored;
        if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
    }
    CFixtureFolder(const CFixtureFolder&) = delete;
    CFixtureFolder& operator=(const CFixtureFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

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
    std::filesystem::path m_dir;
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
