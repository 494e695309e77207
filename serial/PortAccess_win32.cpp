// A COM port is present while the system has a DOS device of its name:
// the driver of a USB adapter adds "COM5" when the adapter is plugged in and
// removes it when it is pulled, so asking for the name never opens the
// line, which would disturb the device behind it (the modem lines change).
#include "serial/PortAccess.h"

#include "platform/CString.h"
#include "serial/WinComm.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

const wchar_t* Wide(const std::u16string& text)
{
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The DOS device name in "COM5" or "\\.\COM12"; empty for anything else
// ("\\?\..." interface paths, file paths), which no DOS name stands for.
std::u16string DosDeviceName(const std::string& path)
{
    std::u16string name = CString::FromUtf8(path).Units();
    if (name.rfind(u"\\\\.\\", 0) == 0) name.erase(0, 4);
    if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos) return std::u16string();
    return name;
}

} // namespace

bool PortPathExists(const std::string& path)
{
    const std::u16string name = DosDeviceName(path);
    // A device interface path of the port list names a present device; its
    // open decides the rest.
    if (name.empty()) return CString::FromUtf8(path).Units().rfind(u"\\\\?\\", 0) == 0;
    wchar_t target[512];
    return ::QueryDosDeviceW(Wide(name), target, sizeof target / sizeof target[0]) != 0;
}

PORT_ACCESS_CHECK CheckPortAccess(const std::string& path)
{
    if (!PortPathExists(path)) return {PORT_ACCESS_MISSING, ERROR_FILE_NOT_FOUND};
    const std::u16string device = WinDevicePath(CString::FromUtf8(path).Units());
    HANDLE hPort = ::CreateFileW(Wide(device), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hPort == INVALID_HANDLE_VALUE) {
        const DWORD dwError = ::GetLastError();
        const int nError = static_cast<int>(dwError);
        // A COM port is open to every user: refused access is another program holding it.
        if (dwError == ERROR_ACCESS_DENIED || dwError == ERROR_SHARING_VIOLATION) return {PORT_ACCESS_BUSY, nError};
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND) return {PORT_ACCESS_MISSING, nError};
        return {PORT_ACCESS_OTHER, nError};
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    const bool bSerial = ::GetFileType(hPort) == FILE_TYPE_CHAR && ::GetCommState(hPort, &dcb);
    ::CloseHandle(hPort);
    return bSerial ? PORT_ACCESS_CHECK{} : PORT_ACCESS_CHECK{PORT_ACCESS_NOT_TTY, ERROR_INVALID_FUNCTION};
}

std::string PortAccessReason(const PORT_ACCESS_CHECK& check)
{
    switch (check.access) {
    case PORT_ACCESS_OK:
        return std::string();
    case PORT_ACCESS_MISSING:
        return "no such port; plug the adapter in, or name the port that Device Manager lists under "
               "\"Ports (COM & LPT)\"";
    case PORT_ACCESS_NOT_TTY:
        return "not a serial port; name the adapter's COM port, such as COM5";
    case PORT_ACCESS_DENIED:
    case PORT_ACCESS_BUSY:
        return "another program holds it (a terminal program, another Pelorun); close that program";
    case PORT_ACCESS_OTHER:
        break;
    }
    return Utf16ToUtf8(CWinComm::ErrorText(static_cast<unsigned long>(check.nErrno)));
}
