#include "platform/CFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <filesystem>
#include <vector>

namespace {

std::filesystem::path TempPath(const char* name)
{
    return std::filesystem::temp_directory_path() / (std::string("pelorun_cfile_") + name);
}

} // namespace

TEST(CFile, MissingFileIsReported)
{
    CFile file;
    EXPECT_FALSE(file.Open(TempPath("does_not_exist").string().c_str(), CFile::modeRead));
    EXPECT_NE(file.LastError(), 0);
}

TEST(CFile, CreateEmptiesAndReadCountsShortAtTheEnd)
{
    const auto path = TempPath("roundtrip");
    const CString name(path.string());
    {
        CFile file;
        ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeReadWrite));
        std::vector<BYTE> big(200000, 0xAB);
        ASSERT_TRUE(file.Write(big.data(), static_cast<UINT>(big.size())));
    }
    {
        CFile file;
        ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeReadWrite));
        const BYTE bytes[3] = {1, 2, 3};
        ASSERT_TRUE(file.Write(bytes, 3));
    }
    CFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeRead | CFile::typeBinary));
    BYTE one = 0;
    EXPECT_EQ(file.Read(&one, 1), 1u);
    EXPECT_EQ(one, 1);
    BYTE rest[10] = {};
    EXPECT_EQ(file.Read(rest, 10), 2u);
    EXPECT_EQ(rest[1], 3);
    EXPECT_EQ(file.Read(rest, 10), 0u);
    file.Close();
    std::filesystem::remove(path);
}

TEST(CFile, LargeReadsMixWithSmallOnes)
{
    const auto path = TempPath("mixed");
    std::vector<BYTE> data(300000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
    {
        CFile file;
        ASSERT_TRUE(file.Open(CString(path.string()), CFile::modeCreate | CFile::modeReadWrite));
        ASSERT_TRUE(file.Write(data.data(), static_cast<UINT>(data.size())));
    }
    CFile file;
    ASSERT_TRUE(file.Open(CString(path.string()), CFile::modeRead));
    // Room for every byte asked for, past the end of the file too: Windows
    // refuses a read into a buffer smaller than the count.
    std::vector<BYTE> back(100005 + 300000);
    ASSERT_EQ(file.Read(back.data(), 5), 5u);
    ASSERT_EQ(file.Read(back.data() + 5, 100000), 100000u);
    ASSERT_EQ(file.Read(back.data() + 100005, 300000), data.size() - 100005);
    back.resize(data.size());
    EXPECT_EQ(back, data);
    file.Close();  // Windows removes no file that is open
    std::filesystem::remove(path);
}

TEST(CFile, OnlyARegularFileOpens)
{
    // A pipe would block the open until a writer came; a folder is no file.
    // Windows has no named pipes in its file system: there only the folder.
    const auto dir = TempPath("folder.dat");
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    std::vector<std::filesystem::path> notFiles{dir};
#ifndef _WIN32
    const auto pipe = TempPath("pipe.dat");
    std::filesystem::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    notFiles.push_back(pipe);
#endif
    for (const auto& path : notFiles) {
        CFile file;
        EXPECT_FALSE(file.Open(CString(path.string()), CFile::modeRead)) << path;
        EXPECT_FALSE(file.IsOpen());
    }
    CFile file;
    EXPECT_FALSE(file.Open(CString(dir.string()), CFile::modeCreate | CFile::modeReadWrite));
    for (const auto& path : notFiles) std::filesystem::remove_all(path);
}
