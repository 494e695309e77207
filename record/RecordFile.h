#pragma once
// The record's files: one per UTC day (pelorun-YYYY-MM-DD.jsonl), one JSON
// object per line, appended so that no line is ever torn:
//  - each line goes out in one write, under a lock that every writer of the
//    record takes (processes and threads alike);
//  - a write that fails (a full disk) is undone: the file is cut back to
//    its last whole line;
//  - a torn tail left by anything else is ended before the line, so every
//    line after it reads;
//  - the day's file is never opened through a symbolic link (a reparse
//    point on Windows), and anything but a regular file is refused.
// Linux and Windows twins (RecordFile_posix.cpp, RecordFile_win32.cpp).
//
// Threads: no state; any thread.
#include "platform/CString.h"
#include "platform/SafeFile.h"

#include <chrono>
#include <string>

// "2026-12-15T14:03:07Z": UTC, ISO 8601, whole seconds.
std::string UtcIsoTime(std::chrono::system_clock::time_point when);
// "pelorun-2026-12-15.jsonl": the UTC day of when.
std::string RecordFileName(std::chrono::system_clock::time_point when);

// Appends line (one JSON object, no newline) and a newline to
// folder/RecordFileName(when), making folder and its parents with access
// when missing. false, with why in error, when it could not; the file then
// holds whole lines only.
bool AppendRecordLine(const CString& folder, std::chrono::system_clock::time_point when, const std::string& line,
                      FOLDER_ACCESS access, std::string& error);

// The twins' part of AppendRecordLine, in a folder that exists: the open,
// the lock, the one write and the cut back.
bool AppendToDayFile(const CString& folder, const std::string& fileName, const std::string& line,
                     FOLDER_ACCESS access, std::string& error);

// A file name's bytes as the system holds them: its bytes on Linux, its
// UTF-16LE code units on Windows.
std::string SystemNameBytes(const CString& path);

// The windows' record folder: on Linux $XDG_STATE_HOME/pelorun (an absolute
// $XDG_STATE_HOME only), else $HOME/.local/state/pelorun; on Windows
// %LOCALAPPDATA%\Pelorun\records. Empty when none is known.
CString WindowRecordDir();
