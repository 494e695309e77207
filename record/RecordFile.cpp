/*
 * Formats a time as ISO 8601 UTC text and as the day file's name, both from one split into a UTC
 * date and time of day. It also does the shared first step of appending a line: it makes the
 * folder, then hands the day's file name and the line to AppendToDayFile for the open, lock and
 * write.
 */
#include "record/RecordFile.h"

#include <cstdio>

namespace {

struct UTC_PARTS {
    int nYear;
    unsigned nMonth;
    unsigned nDay;
    long nHour;
    long nMinute;
    long long nSecond;
};

UTC_PARTS UtcParts(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    // Flooring to days gives the UTC midnight at or before when, so the remainder is a nonnegative
    // time of day even before 1970; 14:03:07.8 floors to 14, 3 and 7.
    const auto day = floor<days>(when);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{floor<seconds>(when - day)};
    return {static_cast<int>(date.year()), static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
            static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
            static_cast<long long>(time.seconds().count())};
}

} // namespace

std::string UtcIsoTime(std::chrono::system_clock::time_point when)
{
    const UTC_PARTS t = UtcParts(when);
    char text[40];
    // The format takes at most 20 characters for a four-digit year, well inside the 40-byte
    // buffer.
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ", t.nYear, t.nMonth, t.nDay, t.nHour,
                  t.nMinute, t.nSecond);
    return text;
}

std::string RecordFileName(std::chrono::system_clock::time_point when)
{
    const UTC_PARTS t = UtcParts(when);
    char text[40];
    std::snprintf(text, sizeof text, "pelorun-%04d-%02u-%02u.jsonl", t.nYear, t.nMonth, t.nDay);
    return text;
}

bool AppendRecordLine(const CString& folder, std::chrono::system_clock::time_point when, const std::string& line,
                      FOLDER_ACCESS access, std::string& error)
{
    std::string why;
    if (!MakeFolders(folder, access, why)) {
        error = "cannot make the record folder " + folder.ToUtf8() + ": " + why;
        return false;
    }
    // The file is named by when's UTC day, so lines written just before and just after UTC
    // midnight land in different files.
    return AppendToDayFile(folder, RecordFileName(when), line, access, error);
}
