/*
 * Checks data files without a device. Each path's extension chooses the host or the remote loader
 * of one shared CFileManage. A file that loads is described through DescribeHostFile or
 * DescribeRemoteFile and printed to the output stream, while a refusal goes to the error stream
 * with the loader's last failure. Every text taken from a file or a path passes through
 * TerminalText before it is printed.
 */
#include "flasher/CheckCommand.h"

#include "files/FileDescription.h"
#include "flasher/MessageBoxToStream.h"
#include "flasher/TerminalText.h"

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int CHECK_ALL_LOADED = 0;
constexpr int CHECK_SOME_REFUSED = 2;

// Gives fixed-width upper-case hex: Hex(0x1A, 4) gives "0x001A". The 16-character buffer fits
// "0x", eight digits and the terminator.
std::string Hex(unsigned value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// The mode in hex, then the names of its set bits: 0x03 with names a and b gives "0x03 (a, b)",
// and an empty name list gives just "0x03".
std::string ModeText(BYTE byMode, const std::vector<const char*>& names)
{
    std::string parts;
    for (const char* pszName : names) parts += (parts.empty() ? "" : ", ") + std::string(pszName);
    const std::string text = Hex(byMode, 2);
    return parts.empty() ? text : text + " (" + parts + ")";
}

// Prints the eight data bytes as two-digit hex separated by single spaces, for example "01 23 45
// 67 89 AB CD EF".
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

void PrintHostSummary(const CFileManage& loader, std::ostream& out)
{
    const HOST_FILE_DESCRIPTION host = DescribeHostFile(loader);
    out << "  program words stored: " << host.nWords << '\n'
        << "  lowest program address written: " << Hex(host.dwLowest, 6) << '\n'
        << "  highest program address written: " << Hex(host.dwHighest, 6) << '\n'
        << "  reset target (low 16 bits of slot 0): " << Hex(host.dwResetTarget, 4)
        << " (slot 0 = " << Hex(host.dwSlot0, 8) << ")\n";
}

void PrintRemoteRecord(int nNumber, const REMOTE_RECORD_DESCRIPTION& record, std::ostream& out)
{
    const REMOTE_DIRECTORY_ENTRY& entry = record.entry;
    // A block byte equal to REMOTE_NO_BLOCK prints as "none", and any other byte prints as its
    // number.
    out << "    record " << nNumber << ": code type " << int(entry.byCodeType) << " (" << record.pszCodeType
        << "), kind " << int(entry.byRemoteKind) << " (" << record.pszRemoteKind << "), data "
        << DataBytesText(entry.abyData) << ", value " << int(entry.byValue) << ", name \""
        << TerminalText(record.strName.ToUtf8())
        << "\", mode " << ModeText(entry.byMode, record.modeNames) << ", block "
        << (entry.byBlock == REMOTE_NO_BLOCK ? std::string("none") : std::to_string(entry.byBlock)) << '\n';
}

void PrintRemoteSummary(const CFileManage& loader, std::ostream& out)
{
    const REMOTE_FILE_DESCRIPTION remote = DescribeRemoteFile(loader);
    out << "  records: " << remote.records.size() << '\n';
    for (size_t r = 0; r < remote.records.size(); ++r) PrintRemoteRecord(static_cast<int>(r) + 1, remote.records[r], out);
    out << "  blocks: " << remote.blocks.size() << '\n';
    for (const FILE_MESSAGE& block : remote.blocks)
        out << "    block " << int(block.byIndex) << ": \"" << TerminalText(block.strName.ToUtf8()) << "\"\n";
    out << "  image words: " << remote.nImageWords << '\n';
}

void PrintRefusal(const std::string& path, const LOAD_FAILURE& failure, std::ostream& err)
{
    err << "pelorun-flash: " << TerminalText(path) << ": ";
    // The line number is shown only when the failure gives one above 0, and a loader that noted no
    // failure shows "refused".
    if (failure.nLine > 0) err << "line " << failure.nLine << ": ";
    err << TerminalText(failure.IsSet() ? failure.strCheck : std::string("refused")) << '\n';
}

bool CheckOneFile(CFileManage& loader, const std::string& path, std::ostream& out, std::ostream& err)
{
    const CString strPath = CString::FromPathBytes(path);
    const CString strExt = GetFileExt(strPath);
    // Only the extension, compared without regard to case, decides which loader runs;
    // LoadRemoteFile checks it again.
    const bool bHost = strExt.CompareNoCase("JV") == 0;
    const bool bRemote = strExt.CompareNoCase("DAT") == 0;
    const std::string shown = TerminalText(path);
    if (!bHost && !bRemote) {
        out << shown << ": refused\n";
        err << "pelorun-flash: " << shown << ": the name must end in .JV (host firmware) or .dat (remote data)\n";
        return false;
    }
    out << shown << ": " << (bHost ? "host firmware" : "remote data") << '\n';
    // Flushed so that the file's line is written out before anything the load writes.
    out.flush();
    const BOOL bLoaded = bHost ? loader.LoadHostFile(strPath) : loader.LoadRemoteFile(strPath);
    if (!bLoaded) {
        out << "  refused\n";
        PrintRefusal(path, loader.LastFailure(), err);
        return false;
    }
    if (bHost)
        PrintHostSummary(loader, out);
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
    // CheckOneFile comes before the && so that every file is checked, even after one has been
    // refused.
    for (const auto& path : files) bAllLoaded = CheckOneFile(loader, path, out, err) && bAllLoaded;
    return bAllLoaded ? CHECK_ALL_LOADED : CHECK_SOME_REFUSED;
}
