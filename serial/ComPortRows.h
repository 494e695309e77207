#pragma once
// The Windows port list made from SetupAPI's rows, and the choice of the
// adapter's port among the records: pure functions, tested on rows shaped
// like SetupAPI's answers on any platform.
//
// Threads: no state is kept; every call may come from any thread.
#include "serial/ComPortQuery.h"
#include "serial/PortList.h"

#include <string>
#include <vector>

// Appends one record per row that has both a friendly name and a device
// description, then completes every record of the list (display name and
// description filled in where empty). When the query failed, the rows read
// before the failure are appended and its text is thrown as a CString, with
// the records left uncompleted.
void AddComPortRows(SSerInfoList& list, const COMPORT_QUERY& query);

// The failure's text, as thrown: "SetupDiGetClassDevs failed. (err=5)".
CString ComPortQueryFailure(const COMPORT_QUERY& query);

// "COM" and the number in the display name of the first record that contains
// ADAPTER_NAME (case counts), or empty.
CString AdapterComName(const SSerInfoList& list);

// The COM name of every such record that has one, in the list's order: the
// stations of --all-adapters, named as Device Manager shows their ports.
std::vector<std::string> AdapterComNames(const SSerInfoList& list);
