#pragma once
// What Windows' device installation functions answer for the serial-port
// device interfaces (GUID_DEVINTERFACE_COMPORT), in plain C++ types so that
// the rows can be made without <windows.h>: by SetupApi_win32.cpp on
// Windows, by hand in the tests.
#include <string>
#include <vector>

// One present device interface. A property that could not be read has its
// bHas… false.
struct COMPORT_ROW {
    std::u16string strInterfacePath;
    bool bHasFriendlyName = false;
    std::u16string strFriendlyName;    // SPDRP_FRIENDLYNAME: "… (COM5)"
    bool bHasDescription = false;
    std::u16string strDeviceDesc;      // SPDRP_DEVICEDESC
    bool bHasLocation = false;
    std::u16string strLocation;        // SPDRP_LOCATION_INFORMATION
};

// The step that failed, if any, and the system's error code.
enum COMPORT_QUERY_STEP {
    COMPORT_QUERY_OK,
    COMPORT_QUERY_CLASS_DEVS,          // SetupDiGetClassDevsW
    COMPORT_QUERY_ENUM_INTERFACES,     // SetupDiEnumDeviceInterfaces, other than the end
    COMPORT_QUERY_INTERFACE_DETAIL,    // SetupDiGetDeviceInterfaceDetailW
};

struct COMPORT_QUERY {
    std::vector<COMPORT_ROW> rows;     // those read before a failure stay
    COMPORT_QUERY_STEP failedStep = COMPORT_QUERY_OK;
    unsigned long ulError = 0;
};

// Windows only: the present devices of the serial-port interface class.
COMPORT_QUERY QueryComPortInterfaces();
