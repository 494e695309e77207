#include "record/UpgradeRecord.h"

#include "platform/CString.h"

// The C run time's call, which gives UTF-16 and needs no <windows.h>.
#include <cstdlib>

std::string WindowRecordDir()
{
    const wchar_t* folder = ::_wgetenv(L"LOCALAPPDATA");
    if (!folder || !*folder) return "";
    return Utf16ToUtf8(reinterpret_cast<const char16_t*>(folder)) + "\\Pelorun\\records";
}
