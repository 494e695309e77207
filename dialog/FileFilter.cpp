/*
 * Splits a filter on '|' into alternating description and pattern parts. For "dat
 * File(*.dat)|*.dat|" the parts are "dat File(*.dat)", "*.dat" and "", which gives one pair; an
 * odd part left over is dropped.
 */
#include "dialog/FileFilter.h"

#include <string>

std::vector<FILE_FILTER> ParseFileFilter(const CString& filter)
{
    std::vector<std::u16string> parts;
    const std::u16string& units = filter.Units();
    size_t nStart = 0;
    for (size_t nBar = units.find(u'|'); nBar != std::u16string::npos; nBar = units.find(u'|', nStart)) {
        parts.push_back(units.substr(nStart, nBar - nStart));
        nStart = nBar + 1;
    }
    parts.push_back(units.substr(nStart));
    std::vector<FILE_FILTER> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        // An empty description and pattern, as from "||", ends the list.
        if (parts[i].empty() && parts[i + 1].empty()) break;
        pairs.push_back(FILE_FILTER{CString(parts[i]), CString(parts[i + 1])});
    }
    return pairs;
}
