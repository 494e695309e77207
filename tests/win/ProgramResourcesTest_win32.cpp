// The shipped programs as Windows shows them, read from the built .exe
// files: each carries the manifest (win/pelorun.manifest) as it is written,
// the project's version in its file properties, and the icon in the usual
// sizes up to 256 pixels, the largest stored as PNG.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The id under which each program's icon group is looked up.
constexpr int PROGRAM_ICON_ID = 128;
// The resource types, as numbers: the RT_ names are text of the ANSI kind here.
const LPCWSTR TYPE_ICON = MAKEINTRESOURCEW(3);
const LPCWSTR TYPE_GROUP_ICON = MAKEINTRESOURCEW(14);
const LPCWSTR TYPE_MANIFEST = MAKEINTRESOURCEW(24);

// One shipped program: its base name, which names the test and the expected OriginalFilename, and
// its .exe path.
struct PROGRAM {
    const char* name;
    const char* path;   // on the build machine
};

// A path of the build machine, as wine's Z: drive shows it.
std::wstring MachinePath(const char* path)
{
    // Wine maps the build machine's root to Z:, so /build/bin/pelorun.exe becomes
    // Z:\build\bin\pelorun.exe; each byte is widened on its own.
    std::wstring wide = L"Z:";
    for (const char* p = path; *p; ++p) wide += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return wide;
}

std::string FileText(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ProgramResources : public ::testing::TestWithParam<PROGRAM> {
protected:
    void SetUp() override
    {
        m_path = MachinePath(GetParam().path);
        // Loaded as data only: its resources can be found and read without its code being run or
        // its imports resolved.
        m_module = LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // A failed assertion here ends the test before any resource is read.
        ASSERT_NE(m_module, nullptr) << GetParam().path;
    }
    void TearDown() override
    {
        if (m_module) FreeLibrary(m_module);
    }
    // The bytes of a resource; empty when it is missing.
    std::string Resource(LPCWSTR type, int nId) const
    {
        // Found, loaded and locked in turn; the bytes are copied with SizeofResource's length, so
        // embedded zeros survive.
        HRSRC found = FindResourceW(m_module, MAKEINTRESOURCEW(nId), type);
        if (!found) return {};
        HGLOBAL loaded = LoadResource(m_module, found);
        const auto* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes ? std::string(bytes, SizeofResource(m_module, found)) : std::string();
    }
    std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* name) const
    {
        void* value = nullptr;
        UINT len = 0;
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
        // len counts UTF-16 units including the closing null, so "Pelorun" comes back as 8 and 7
        // are kept; a missing or zero-length value gives an empty string.
        if (!VerQueryValueW(info.data(), query.c_str(), &value, &len) || len == 0) return {};
        return std::wstring(static_cast<const wchar_t*>(value), len - 1);
    }

    std::wstring m_path;
    HMODULE m_module = nullptr;
};

TEST_P(ProgramResources, CarriesTheManifestAsWritten)
{
    const std::string manifest = Resource(TYPE_MANIFEST, 1);  // CREATEPROCESS_MANIFEST_RESOURCE_ID
    ASSERT_FALSE(manifest.empty());
    // Compared byte for byte with the file, so the embedded manifest must be the written one
    // unchanged.
    EXPECT_EQ(manifest, FileText(PELORUN_MANIFEST_FILE));
}

TEST_P(ProgramResources, ShowsTheProjectVersionInItsProperties)
{
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(m_path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT len = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &len));
    // The file version packs major and minor into the high and low words of dwFileVersionMS, and
    // patch into the high word of dwFileVersionLS: 1.2.3 gives 0x00010002 and a high word of 3.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), PELORUN_VERSION_MAJOR);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), PELORUN_VERSION_MINOR);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), PELORUN_VERSION_PATCH);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    // The empty wide literal joined to PELORUN_VERSION makes the whole string wide.
    EXPECT_EQ(VersionString(info, L"FileVersion"), L"" PELORUN_VERSION);
    EXPECT_EQ(VersionString(info, L"ProductName"), L"Pelorun");
    const std::string exe = std::string(GetParam().name) + ".exe";
    EXPECT_EQ(VersionString(info, L"OriginalFilename"), std::wstring(exe.begin(), exe.end()));
    EXPECT_FALSE(VersionString(info, L"FileDescription").empty());
}

#pragma pack(push, 2)
// Packed to 2 so the structs match the group resource's layout: a 6-byte header followed by
// 14-byte entries.
struct ICON_GROUP_HEADER {
    WORD reserved;
    WORD type;    // 1: icons
    WORD count;
};
struct ICON_GROUP_ENTRY {
    BYTE width;   // 0: 256
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;      // of its RT_ICON
};
#pragma pack(pop)

TEST_P(ProgramResources, CarriesTheIconUpTo256PixelsTheLargestAsPng)
{
    const std::string group = Resource(TYPE_GROUP_ICON, PROGRAM_ICON_ID);
    ASSERT_GE(group.size(), sizeof(ICON_GROUP_HEADER));
    ICON_GROUP_HEADER header{};
    std::memcpy(&header, group.data(), sizeof header);
    ASSERT_EQ(header.type, 1);
    // The group must hold exactly count entries: eight icons make 6 + 8 × 14 = 118 bytes.
    ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(ICON_GROUP_ENTRY));
    std::set<int> sizes;
    for (WORD i = 0; i < header.count; ++i) {
        ICON_GROUP_ENTRY entry{};
        std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
        // A width byte of 0 stands for 256, which one byte cannot hold.
        const int size = entry.width == 0 ? 256 : entry.width;
        sizes.insert(size);
        const std::string image = Resource(TYPE_ICON, entry.id);
        // Each entry's byte count must match the RT_ICON resource it names.
        ASSERT_EQ(image.size(), entry.bytes) << size << " px";
        // Windows reads a 256 px image as PNG; the smaller ones are bitmaps.
        const bool bPng = image.rfind("\x89PNG", 0) == 0;
        EXPECT_EQ(bPng, size == 256) << size << " px";
    }
    // Each listed size must appear; the set ignores duplicates, and the loop above allows sizes
    // beyond these.
    for (const int size : {16, 20, 24, 32, 40, 48, 64, 256}) EXPECT_EQ(sizes.count(size), 1u) << size << " px";
}

INSTANTIATE_TEST_SUITE_P(Shipped, ProgramResources,
                         ::testing::Values(PROGRAM{"pelorun", PELORUN_WINDOW_EXE},
                                           PROGRAM{"pelorun-flash", PELORUN_FLASHER_EXE}),
                         [](const auto& paramInfo) {
                             // Test names may hold only letters, digits and underscores, so
                             // pelorun-flash is reported as pelorun_flash.
                             std::string name = paramInfo.param.name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name;
                         });

} // namespace
