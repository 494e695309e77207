// The port list on Windows: the present devices of the serial-port device
// interface class, as SetupAPI lists them. The fixed list of sixteen names
// and the old registry tree served systems before Windows 2000 and are left
// out. sysfsRoot has no meaning here.
#include "serial/PortList.h"

#include "serial/ComPortRows.h"

void ListSerialPorts(SSerInfoList& list, const std::string&)
{
    list.RemoveAll();
    AddComPortRows(list, QueryComPortInterfaces());
}

CString AdapterPortIn(const SSerInfoList& list)
{
    return AdapterComName(list);
}

// A station is named by its COM port; Windows keeps the name of a USB
// socket's port, so it is as stable as a socket. byPathDir has no meaning here.
std::vector<std::string> AdapterStationPaths(const SSerInfoList& list, const std::string&)
{
    return AdapterComNames(list);
}

CString FindAdapterPort(const std::string& sysfsRoot)
{
    try {
        SSerInfoList list;
        ListSerialPorts(list, sysfsRoot);
        return AdapterPortIn(list);
    } catch (...) {
        // The device set could not be read: no adapter this cycle.
    }
    return CString();
}
