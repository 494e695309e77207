#pragma once
// The JSON text of the record and of the flasher's --json: strings that
// are always valid UTF-8, whatever bytes they were given, and file names
// kept exactly even when they are not text.
#include "platform/CFile.h"
#include "platform/CString.h"

#include <string>

// A JSON string literal: quotes, backslashes and control characters
// escaped; UTF-8 kept; each byte that is not part of valid UTF-8 becomes
// \ufffd, so a strict reader never fails on the line.
std::string JsonString(const std::string& text);
// JsonString, or null for an empty text.
std::string JsonOptionalString(const std::string& text);
// Seconds with three decimals: 1.535.
std::string JsonSeconds(double dSeconds);
const char* JsonBool(bool b);

// "file":...,"file_bytes_hex":... for a file name (empty: both null). The
// name as text, \ufffd where it is not; when it is not, file_bytes_hex
// holds its exact bytes as lower-case hex digits (the system's bytes on
// Linux, its UTF-16LE code units on Windows), else null.
std::string JsonFileFields(const CString& path);

// "sha256":...,"size_bytes":... of the bytes loaded (both null when none were).
std::string JsonDigestFields(const FILE_DIGEST& digest);
