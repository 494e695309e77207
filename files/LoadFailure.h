#pragma once
// Why the last load refused a file, kept for a front end that explains it
// (the flasher prints it as one line). The loaders never print it.
#include <string>

struct LOAD_FAILURE {
    int nLine = 0;          // text line of a host file, from 1; 0 when not about a line
    std::string strCheck;   // the check that refused the file, in plain English

    void Clear() { nLine = 0; strCheck.clear(); }
    bool IsSet() const { return !strCheck.empty(); }
};

// Records the first reason only: the innermost reader knows best.
void NoteFailure(LOAD_FAILURE* pFailure, int nLine, std::string strCheck);

// printf-style text of a check, short enough for one line.
std::string DescribeCheck(const char* format, ...) __attribute__((format(printf, 1, 2)));
