#include "serial/ComPortRows.h"

namespace {

bool IsDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

} // namespace

CString ComPortQueryFailure(const COMPORT_QUERY& query)
{
    const char* format = nullptr;
    switch (query.failedStep) {
    case COMPORT_QUERY_OK: return CString();
    case COMPORT_QUERY_CLASS_DEVS: format = "SetupDiGetClassDevs failed. (err=%lx)"; break;
    case COMPORT_QUERY_ENUM_INTERFACES: format = "SetupDiEnumDeviceInterfaces failed. (err=%lx)"; break;
    case COMPORT_QUERY_INTERFACE_DETAIL: format = "SetupDiGetDeviceInterfaceDetail failed. (err=%lx)"; break;
    }
    return CString::Format(format, query.ulError);
}

void AddComPortRows(SSerInfoList& list, const COMPORT_QUERY& query)
{
    for (const COMPORT_ROW& row : query.rows) {
        if (!row.bHasFriendlyName || !row.bHasDescription) continue;
        SSerInfo info;
        info.strOpenPath = CString(row.strInterfacePath);
        info.strDisplayName = CString(row.strFriendlyName);
        info.bOnUsb = row.bHasLocation && row.strLocation.substr(0, 3) == u"USB" ? TRUE : FALSE;
        info.strDescription = CString(row.strDeviceDesc);
        list.Add(info);
    }
    if (query.failedStep != COMPORT_QUERY_OK) throw ComPortQueryFailure(query);
    for (int i = 0; i < list.GetSize(); ++i) CompleteSerInfo(list[i]);
}

CString AdapterComName(const SSerInfoList& list)
{
    const CString adapter(ADAPTER_NAME);
    for (const SSerInfo& info : list) {
        if (info.strDisplayName.Find(adapter) < 0) continue;
        // The short name lives only inside the display name: "… (COM5)".
        const int at = info.strDisplayName.Find(CString("(COM"));
        CString name("COM");
        if (at < 0) return CString();
        for (int i = at + 4; i < info.strDisplayName.GetLength() && IsDigit(info.strDisplayName[i]); ++i) {
            name.AppendUnit(info.strDisplayName[i]);
        }
        return name.GetLength() > 3 ? name : CString();
    }
    return CString();
}
