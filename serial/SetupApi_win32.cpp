/*
 * Lists the present COM-port device interfaces through SetupAPI as COMPORT_QUERY rows, each with
 * the interface path and, where readable, the friendly name, description and location. The
 * device-information set opened at the start is held by a unique_ptr with DEVICE_SET_RELEASE, so
 * every return path destroys it. The loop asks for interfaces by rising index until the system
 * reports none left. Any other failure stops the walk, records which step failed and the system
 * error, and still returns the rows gathered before it.
 */
#include "serial/ComPortQuery.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <setupapi.h>

#include <memory>

namespace {

// {86E0D1E0-8089-11D0-9CE4-08003E301F73}; declared here because
// <ntddser.h>, its home, does not compile on its own.
const GUID GUID_DEVINTERFACE_COMPORT_ = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// A text property of the device; false when it cannot be read.
bool ReadProperty(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD property, std::u16string& value)
{
    wchar_t buffer[512] = {};
    DWORD type = 0;
    // The size passed is two bytes short of the buffer, so the last wchar_t keeps its zero and
    // assign below always finds a terminator. The reported type is received but not checked.
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &device, property, &type, reinterpret_cast<BYTE*>(buffer),
                                             sizeof buffer - sizeof(wchar_t), nullptr)) {
        return false;
    }
    value.assign(reinterpret_cast<const char16_t*>(buffer));
    return true;
}

// Deleter that lets std::unique_ptr<void> own an HDEVINFO and destroy the set when it goes out of
// scope.
struct DEVICE_SET_RELEASE {
    void operator()(void* set) const { ::SetupDiDestroyDeviceInfoList(set); }
};

} // namespace

COMPORT_QUERY QueryComPortInterfaces()
{
    COMPORT_QUERY query;
    HDEVINFO set = ::SetupDiGetClassDevsW(&GUID_DEVINTERFACE_COMPORT_, nullptr, nullptr,
                                          DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE) {
        query.failedStep = COMPORT_QUERY_CLASS_DEVS;
        query.ulError = ::GetLastError();
        return query;
    }
    const std::unique_ptr<void, DEVICE_SET_RELEASE> release(set);
    // Room for a long interface path; a longer one fails as the system says (7a).
    constexpr DWORD DETAIL_BYTES = 1024;
    // Allocated as DWORDs, not bytes, so the detail structure cast onto it starts on a DWORD
    // boundary; 1024 bytes gives 256 elements.
    auto detailBuffer = std::make_unique<DWORD[]>(DETAIL_BYTES / sizeof(DWORD));
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(detailBuffer.get());
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA iface{};
        iface.cbSize = sizeof iface;
        if (!::SetupDiEnumDeviceInterfaces(set, nullptr, &GUID_DEVINTERFACE_COMPORT_, index, &iface)) {
            const DWORD error = ::GetLastError();
            // ERROR_NO_MORE_ITEMS is the normal end of the list and leaves failedStep unset; any
            // other code marks the query as failed.
            if (error != ERROR_NO_MORE_ITEMS) {
                query.failedStep = COMPORT_QUERY_ENUM_INTERFACES;
                query.ulError = error;
            }
            return query;
        }
        // The API wants the fixed structure size here, not the buffer size; DETAIL_BYTES goes in
        // the call below as the real capacity.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        SP_DEVINFO_DATA device{};
        device.cbSize = sizeof device;
        if (!::SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, DETAIL_BYTES, nullptr, &device)) {
            query.failedStep = COMPORT_QUERY_INTERFACE_DETAIL;
            query.ulError = ::GetLastError();
            return query;
        }
        COMPORT_ROW row;
        row.strInterfacePath.assign(reinterpret_cast<const char16_t*>(detail->DevicePath));
        row.bHasFriendlyName = ReadProperty(set, device, SPDRP_FRIENDLYNAME, row.strFriendlyName);
        // The description is read only when a friendly name was read; otherwise bHasDescription is
        // false and strDeviceDesc stays empty.
        row.bHasDescription = row.bHasFriendlyName && ReadProperty(set, device, SPDRP_DEVICEDESC, row.strDeviceDesc);
        row.bHasLocation = ReadProperty(set, device, SPDRP_LOCATION_INFORMATION, row.strLocation);
        query.rows.push_back(std::move(row));
    }
}
