#pragma once
// The JSON that --json leaves on standard output. Its fields are
// documented in docs/pelorun-flash.md; add fields, never rename or drop one.
// (The record, --record, has its own shape: record/RecordLine.h.)
#include "flasher/FlashSession.h"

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
