#pragma once
// The one JSON object that --json leaves on standard output. Its fields are
// documented in docs/flasher-json.md; add fields, never rename or drop one.
#include "flasher/FlashSession.h"

#include <iosfwd>
#include <string>

constexpr int FLASH_JSON_VERSION = 1;

void WriteJsonReport(std::ostream& out, const FLASH_REPORT& report);
// A JSON string literal: quotes, backslashes and control characters escaped,
// other UTF-8 passed through.
std::string JsonString(const std::string& text);
