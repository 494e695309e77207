#pragma once
// The JSON that --json leaves on standard output, and the lines of the
// record (--record). Its fields are documented in docs/pelorun-flash.md;
// add fields, never rename or drop one.
#include "flasher/FlashSession.h"
#include "record/UpgradeRecord.h"

#include <iosfwd>
#include <string>
#include <vector>

constexpr int FLASH_JSON_VERSION = 1;

// One station's object, on one line without its newline.
std::string JsonReportObject(const FLASH_REPORT& report);
// A lone station: its object and a newline.
void WriteJsonReport(std::ostream& out, const FLASH_REPORT& report);
// Several stations: one document holding the worst exit status and each
// station's object, in the order the stations were named.
void WriteJsonStations(std::ostream& out, const std::vector<FLASH_REPORT>& reports, int nExitStatus);
