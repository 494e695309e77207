#pragma once
// The file dialogs' filters, written as shown-name and pattern pairs, each
// followed by a bar ("dat File(*.dat)|*.dat|"). Both windows hand them to
// their toolkit's dialog in its own form.
#include "platform/CString.h"

#include <vector>

struct FILE_FILTER {
    CString shownName;
    CString patterns;   // one or more, separated by ';'
};

// The pairs of a bar-separated filter, in order; a trailing half pair is dropped.
std::vector<FILE_FILTER> ParseFileFilter(const CString& filter);
