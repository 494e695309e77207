#include "flasher/CheckCommand.h"

#include "files/FileManage.h"
#include "flasher/MessageBoxToStream.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace {

constexpr int CHECK_ALL_LOADED = 0;
constexpr int CHECK_SOME_REFUSED = 2;

std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

const char* CodeTypeName(BYTE byCodeType)
{
    switch (byCodeType) {
    case 1: return "rolling code";
    case 2: return "fixed code";
    case 5: return "HCS101";
    default: return "none";
    }
}

const char* RemoteKindName(BYTE byKind)
{
    switch (byKind) {
    case 1: return "car remote";
    case 2: return "garage door";
    default: return "none";
    }
}

std::string ModeText(BYTE byMode)
{
    std::string text = Hex(byMode, 2);
    std::string parts;
    if (byMode & 0x01) parts += "normal";
    if (byMode & 0x02) parts += parts.empty() ? "simple" : ", simple";
    if (byMode & 0x08) parts += parts.empty() ? "none-mark" : ", none-mark";
    return parts.empty() ? text : text + " (" + parts + ")";
}

std::string DataBytesText(const BYTE (&abyData)[REMOTE_DATA_BYTES])
{
    std::string text;
    char pair[4];
    for (int i = 0; i < REMOTE_DATA_BYTES; ++i) {
        std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", abyData[i]);
        text += pair;
    }
    return text;
}

// A group of four 0xFF bytes cannot be told from a slot the file never
// wrote; the device receives the same erased word for either.
void PrintHostSummary(std::ostream& out)
{
    int nWords = 0;
    DWORD dwLowest = 0;
    DWORD dwHighest = 0;
    for (DWORD p = 0; p <= HOST_MAX_ADDRESS; ++p) {
        if (g_dwHostImage[p] == IMAGE_BLANK_SLOT) continue;
        if (nWords == 0) dwLowest = p;
        dwHighest = p;
        ++nWords;
    }
    out << "  program words stored: " << nWords << '\n'
        << "  lowest program address written: " << Hex(dwLowest, 6) << '\n'
        << "  highest program address written: " << Hex(dwHighest, 6) << '\n'
        << "  reset target (low 16 bits of slot 0): " << Hex(g_dwHostImage[0] & 0xFFFF, 4)
        << " (slot 0 = " << Hex(g_dwHostImage[0], 8) << ")\n";
}

void PrintRemoteSummary(const CFileManage& loader, std::ostream& out)
{
    out << "  records: " << loader.m_arrRemote.GetSize() << '\n';
    for (int r = 0; r < loader.m_arrRemote.GetSize(); ++r) {
        const REMOTE_MESSAGE& rec = loader.m_arrRemote[r];
        // The block number as the device will read it from the directory.
        const int nBlock = static_cast<int>(g_dwRemoteImage[2 + REMOTE_DIRECTORY_ENTRY_WORDS * r + 1] >> 8 & 0xFF);
        out << "    record " << r + 1 << ": code type " << int(rec.byCodeType) << " (" << CodeTypeName(rec.byCodeType)
            << "), kind " << int(rec.byRemoteKind) << " (" << RemoteKindName(rec.byRemoteKind) << "), data "
            << DataBytesText(rec.abyData) << ", value " << int(rec.byValue) << ", name \"" << rec.strName.ToUtf8()
            << "\", mode " << ModeText(rec.byMode) << ", block "
            << (nBlock == REMOTE_NO_BLOCK ? std::string("none") : std::to_string(nBlock)) << '\n';
    }
    out << "  blocks: " << loader.m_arrFile.GetSize() << '\n';
    for (const FILE_MESSAGE& block : loader.m_arrFile)
        out << "    block " << int(block.byIndex) << ": \"" << block.strName.ToUtf8() << "\"\n";
    out << "  image words: " << loader.m_nRemoteWords << '\n';
}

void PrintRefusal(const std::string& path, const LOAD_FAILURE& failure, std::ostream& err)
{
    err << "pelorun-flash: " << path << ": ";
    if (failure.nLine > 0) err << "line " << failure.nLine << ": ";
    err << (failure.IsSet() ? failure.strCheck : std::string("refused")) << '\n';
}

bool CheckOneFile(CFileManage& loader, const std::string& path, std::ostream& out, std::ostream& err)
{
    const CString strPath = CString::FromPathBytes(path);
    const CString strExt = GetFileExt(strPath);
    const bool bHost = strExt.CompareNoCase("JV") == 0;
    const bool bRemote = strExt.CompareNoCase("DAT") == 0;
    if (!bHost && !bRemote) {
        out << path << ": refused\n";
        err << "pelorun-flash: " << path << ": the name must end in .JV (host firmware) or .dat (remote data)\n";
        return false;
    }
    out << path << ": " << (bHost ? "host firmware" : "remote data") << '\n';
    out.flush();
    const BOOL bLoaded = bHost ? loader.LoadHostFile(strPath) : loader.LoadRemoteFile(strPath);
    if (!bLoaded) {
        out << "  refused\n";
        PrintRefusal(path, loader.LastFailure(), err);
        return false;
    }
    if (bHost)
        PrintHostSummary(out);
    else
        PrintRemoteSummary(loader, out);
    return true;
}

} // namespace

int RunCheckCommand(const std::vector<std::string>& files, std::ostream& out, std::ostream& err)
{
    CMessageBoxToStream messages(err, "  message: ");
    CFileManage loader;
    bool bAllLoaded = true;
    for (const auto& path : files) bAllLoaded = CheckOneFile(loader, path, out, err) && bAllLoaded;
    return bAllLoaded ? CHECK_ALL_LOADED : CHECK_SOME_REFUSED;
}
