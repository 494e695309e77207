// Paths of any length: the extended form Windows needs from 260 characters
// on. wine opens long paths without it, so the form itself is checked.
#include "platform/CFile.h"
#include "platform/LongPath.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(LongPath, AFullWindowsPathGetsTheExtendedPrefix)
{
    const struct {
        std::u16string full;
        std::u16string extended;
    } cases[] = {
        {u"C:\\固件\\主机程序.JV", u"\\\\?\\C:\\固件\\主机程序.JV"},
        {u"z:\\", u"\\\\?\\z:\\"},
        {u"\\\\server\\share\\固件\\a.dat", u"\\\\?\\UNC\\server\\share\\固件\\a.dat"},
        {u"\\\\?\\C:\\a.JV", u"\\\\?\\C:\\a.JV"},                    // already extended
        {u"\\\\?\\UNC\\server\\share\\a", u"\\\\?\\UNC\\server\\share\\a"},
        {u"\\\\.\\COM12", u"\\\\.\\COM12"},                          // a device stays a device
        {u"a.JV", u"a.JV"},                                           // not full: left to the system
        {u"C:a.JV", u"C:a.JV"},
        {u"", u""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtendedLengthPath(c.full), c.extended) << CString(c.full).ToUtf8();
}

TEST(LongPath, AppendGoesToTheEndAndMakesAMissingFile)
{
    CTempFolder dir;
    ASSERT_TRUE(dir.IsMade());
    const CString path = CString::FromPathBytes(dir.Path("记录.jsonl"));
    for (const char* line : {"{\"a\":1}\n", "{\"b\":2}\n"}) {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeAppend)) << file.LastErrorText();
        ASSERT_TRUE(file.Write(line, static_cast<UINT>(std::char_traits<char>::length(line))));
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead));
    char text[32] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 16u);
    EXPECT_EQ(std::string(text), "{\"a\":1}\n{\"b\":2}\n");
}

// A file at the end of a path of some 300 characters is written and read
// again through CFile, and its folder is made through the long form.
TEST(LongPath, AFileDeeperThanMaxPathOpens)
{
    CTempFolder dir;
    ASSERT_TRUE(dir.IsMade());
    std::string deep = dir.Root();
    while (CString::FromPathBytes(deep).GetLength() < 300) deep += "/固件文件夹-folder-of-the-firmware";
    std::error_code error;
    std::filesystem::create_directories(FileSystemPath(CString::FromPathBytes(deep)), error);
    ASSERT_FALSE(error) << error.message();
    const CString path = CString::FromPathBytes(deep + "/主机程序.JV");
    ASSERT_GE(path.GetLength(), 260);
    {
        CFile file;
        ASSERT_TRUE(file.Open(path, CFile::modeCreate | CFile::modeReadWrite)) << file.LastErrorText();
        ASSERT_TRUE(file.Write("JV", 2));
    }
    CFile file;
    ASSERT_TRUE(file.Open(path, CFile::modeRead)) << file.LastErrorText();
    EXPECT_EQ(file.GetLength(), 2u);
}

#ifdef _WIN32
// The system's own rule makes the path whole first: the current folder,
// "/" as "\", "." and "..", a share, a device.
TEST(LongPath, TheSystemFormIsAbsoluteAndExtended)
{
    const std::wstring current = std::filesystem::current_path().wstring();
    const std::u16string here(current.begin(), current.end());
    const struct {
        const char* path;
        std::u16string form;
    } cases[] = {
        {"固件/主机程序.JV", u"\\\\?\\" + here + u"\\固件\\主机程序.JV"},
        {"C:\\a\\.\\b\\..\\c.JV", u"\\\\?\\C:\\a\\c.JV"},
        {"C:/a/b.dat", u"\\\\?\\C:\\a\\b.dat"},
        {"\\\\server\\share\\a\\..\\b.dat", u"\\\\?\\UNC\\server\\share\\b.dat"},
        {"\\\\?\\C:\\a\\..\\b.dat", u"\\\\?\\C:\\a\\..\\b.dat"},   // taken as written
        {"\\\\.\\COM12", u"\\\\.\\COM12"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemPathForm(CString(c.path)).ToUtf8(), CString(c.form).ToUtf8()) << c.path;
    }
}
#endif

} // namespace
