#pragma once
// The record of every upgrade: one JSON object per line, appended to a file
// per UTC day (pelorun-YYYY-MM-DD.jsonl), so that a line can prove later
// which files went into which device and when. The flasher (--record) and
// the window write it; neither depends on the other.
//
// Threads: the functions keep no state. AppendRecordLine makes one write of
// the whole line to a file opened for appending, so lines from several
// threads or programs do not mix; the flasher still calls it under its
// output lock.
#include <chrono>
#include <string>

// What the record says of one upgrade file.
struct FILE_FACTS {
    bool bRead = false;        // false: the file could not be read again
    long long nSize = 0;       // bytes
    std::string strSha256;     // 64 lower-case hex digits
};

// Reads the file once more for its size and SHA-256.
FILE_FACTS ReadFileFacts(const std::string& path);

// "2026-12-15T14:03:07Z": UTC, ISO 8601, whole seconds.
std::string UtcIsoTime(std::chrono::system_clock::time_point when);
// "pelorun-2026-12-15.jsonl": the UTC day of when.
std::string RecordFileName(std::chrono::system_clock::time_point when);

// Appends line (one JSON object, no newline) and a newline to
// dir/RecordFileName(when), making dir and its parents when missing.
// false, with why in error, when it could not.
bool AppendRecordLine(const std::string& dir, std::chrono::system_clock::time_point when, const std::string& line,
                      std::string& error);

// The window's record folder (UTF-8). Linux: $XDG_STATE_HOME/pelorun, else
// $HOME/.local/state/pelorun. Windows: %LOCALAPPDATA%\Pelorun\records,
// beside the settings' folder but kept on this machine, as a record of
// what this station did belongs to it. Empty when none is known.
std::string WindowRecordDir();

// A JSON string literal: quotes, backslashes and control characters escaped,
// other UTF-8 passed through.
std::string JsonString(const std::string& text);
