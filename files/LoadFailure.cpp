/*
 * Keeps the first reason a load gives for refusing a file, and formats check texts by printf
 * rules, cut to 239 characters.
 */
#include "files/LoadFailure.h"

#include <cstdarg>
#include <cstdio>

void NoteFailure(LOAD_FAILURE* pFailure, int nLine, std::string strCheck)
{
    // A reason already set is kept, so outer callers that refuse after an inner one do not
    // overwrite it.
    if (pFailure == nullptr || pFailure->IsSet()) return;
    pFailure->nLine = nLine;
    pFailure->strCheck = std::move(strCheck);
}

std::string DescribeCheck(const char* format, ...)
{
    char text[240];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer text to fit and still terminates it.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}
