// What the loader keeps of the file it loaded: the size and SHA-256 of the
// very bytes it read, in one read, whatever happens to the name afterwards.
#include "platform/Sha256.h"
#include "tests/files/FilesTestSupport.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string Sha256Of(const std::vector<std::uint8_t>& bytes)
{
    CSha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinishHex();
}

std::vector<std::uint8_t> BytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

struct LOADED_CASE {
    const char* name;
    bool bHost;
    // The file as loaded, and another file of the same kind.
    std::vector<std::uint8_t> (*loaded)();
    std::vector<std::uint8_t> (*other)();
};

class LoadedFile : public ::testing::TestWithParam<LOADED_CASE> {
protected:
    BOOL Load(const std::string& path)
    {
        return GetParam().bHost ? m_files.LoadHostFile(CString(path)) : m_files.LoadRemoteFile(CString(path));
    }
    const LOADED_FILE& Loaded() const { return GetParam().bHost ? m_files.m_hostLoaded : m_files.m_remoteLoaded; }

    CFixtureFolder m_folder;
    CMessageRecorder m_boxes;
    CFileManage m_files;
};

// Replaced by a rename (as a copy tool does) or written over in place: the
// loader's digest still names what it read.
TEST_P(LoadedFile, KeepsTheDigestOfTheBytesItReadWhenTheFileIsReplaced)
{
    const std::vector<std::uint8_t> loaded = GetParam().loaded();
    const std::vector<std::uint8_t> other = GetParam().other();
    ASSERT_NE(Sha256Of(loaded), Sha256Of(other));
    const std::string path = m_folder.Bytes(GetParam().bHost ? "a.JV" : "a.dat", loaded);
    ASSERT_TRUE(Load(path));
    fs::rename(m_folder.Bytes(GetParam().bHost ? "b.JV" : "b.dat", other), path);
    EXPECT_TRUE(Loaded().digest.bWhole);
    EXPECT_EQ(Loaded().digest.nSize, loaded.size());
    EXPECT_EQ(Loaded().digest.strSha256, Sha256Of(loaded));
    EXPECT_EQ(Loaded().strPath, CString(path));
    m_folder.Bytes(GetParam().bHost ? "a.JV" : "a.dat", other);
    EXPECT_EQ(Loaded().digest.strSha256, Sha256Of(loaded));
    // The same name loaded again is the new file.
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(Loaded().digest.strSha256, Sha256Of(other));
}

TEST_P(LoadedFile, ARefusedFileLeavesNoDigest)
{
    ASSERT_TRUE(Load(m_folder.Bytes(GetParam().bHost ? "a.JV" : "a.dat", GetParam().loaded())));
    EXPECT_FALSE(Load(m_folder.Bytes(GetParam().bHost ? "cut.JV" : "cut.dat", {1, 2, 3})));
    EXPECT_FALSE(Loaded().digest.bWhole);
    EXPECT_TRUE(Loaded().strPath.IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadedFile,
    ::testing::Values(
        LOADED_CASE{"Host", true, [] { return BytesOf(BuildSampleHostText()); },
                    [] { return BytesOf(BuildSampleHostText("\n")); }},
        // Bytes after the last block are never parsed, yet they are the file's.
        LOADED_CASE{"RemoteWithATail", false,
                    [] {
                        std::vector<std::uint8_t> bytes = BuildSampleRemoteBytes(1, 5);
                        bytes.insert(bytes.end(), {0xDE, 0xAD});
                        return bytes;
                    },
                    [] { return BuildSampleRemoteBytes(1, 5); }}),
    [](const auto& row) { return std::string(row.param.name); });

} // namespace
