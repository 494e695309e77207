/*
 * Turns the serial-port interface rows into port list records and finds the adapter's COM name
 * among them. AddComPortRows copies the usable rows, throws the formatted failure once they are
 * in, and only then completes the records; AdapterComName and AdapterComNames read the COM name
 * out of display names that contain ADAPTER_NAME.
 */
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
    // The code is printed in lower-case hex: 0x1F gives "err=1f".
    return CString::Format(format, query.ulError);
}

void AddComPortRows(SSerInfoList& list, const COMPORT_QUERY& query)
{
    for (const COMPORT_ROW& row : query.rows) {
        if (!row.bHasFriendlyName || !row.bHasDescription) continue;
        SSerInfo info;
        info.strOpenPath = CString(row.strInterfacePath);
        info.strDisplayName = CString(row.strFriendlyName);
        // On USB only when the location was read and begins with "USB", case counting.
        info.bOnUsb = row.bHasLocation && row.strLocation.substr(0, 3) == u"USB" ? TRUE : FALSE;
        info.strDescription = CString(row.strDeviceDesc);
        list.Add(info);
    }
    // Thrown after the append so the rows already read stay in the list; the completion below is
    // then skipped.
    if (query.failedStep != COMPORT_QUERY_OK) throw ComPortQueryFailure(query);
    // Completes every record of the list, those present before the call as well.
    for (int i = 0; i < list.GetSize(); ++i) CompleteSerInfo(list[i]);
}

namespace {

// "COM" and the number in a display name "… (COM5)"; empty without one.
CString ComNameIn(const CString& displayName)
{
    const int at = displayName.Find(CString("(COM"));
    if (at < 0) return CString();
    CString name("COM");
    // Only the digits right after "(COM": "USB Serial (COM12)" gives "COM12"; "(COM)" leaves just
    // "COM", which counts as none.
    for (int i = at + 4; i < displayName.GetLength() && IsDigit(displayName[i]); ++i) name.AppendUnit(displayName[i]);
    return name.GetLength() > 3 ? name : CString();
}

bool IsAdapter(const SSerInfo& info)
{
    return info.strDisplayName.Find(CString(ADAPTER_NAME)) >= 0;
}

} // namespace

CString AdapterComName(const SSerInfoList& list)
{
    // The short name lives only inside the display name.
    for (const SSerInfo& info : list) {
        // The first adapter record decides, even when its display name holds no COM number.
        if (IsAdapter(info)) return ComNameIn(info.strDisplayName);
    }
    return CString();
}

std::vector<std::string> AdapterComNames(const SSerInfoList& list)
{
    std::vector<std::string> names;
    for (const SSerInfo& info : list) {
        const CString name = IsAdapter(info) ? ComNameIn(info.strDisplayName) : CString();
        if (!name.IsEmpty()) names.push_back(name.ToUtf8());
    }
    return names;
}
