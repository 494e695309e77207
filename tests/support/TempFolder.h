#pragma once
// A fresh folder of the test's own, removed with everything in it at the end
// of its scope. create_directory refuses a folder that exists, so a name it
// accepts is this test's alone, on every system the tests run on.
#include "samples/SampleFiles.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

class CTempFolder {
public:
    explicit CTempFolder(const std::string& prefix = "pelorun-test")
    {
        std::random_device random;
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        for (int attempt = 0; attempt < 100 && m_root.empty(); ++attempt) {
            const auto candidate = temp / (prefix + "-" + std::to_string(random()));
            if (std::filesystem::create_directory(candidate, ec)) m_root = candidate.string();
        }
    }
    ~CTempFolder()
    {
        std::error_code ignored;
        if (!m_root.empty()) std::filesystem::remove_all(m_root, ignored);
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    bool IsMade() const { return !m_root.empty(); }
    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }

    // Writes the file under this folder and gives its path.
    std::string WriteText(const std::string& name, const std::string& text) const
    {
        std::ofstream(PathFromUtf8(Path(name)), std::ios::binary) << text;
        return Path(name);
    }
    std::string WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) const
    {
        std::ofstream(PathFromUtf8(Path(name)), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return Path(name);
    }

private:
    std::string m_root;
};

// A path as UTF-8, the form the tests and the programs' options use.
inline std::string PathUtf8(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

// The whole file as text (empty when it cannot be read).
inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream file(PathFromUtf8(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
