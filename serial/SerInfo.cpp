/*
 * Fills a port's empty names: the display name from the COM name, and the description from the
 * display name without a trailing parenthesised part.
 */
#include "serial/PortList.h"

void CompleteSerInfo(SSerInfo& info)
{
    if (info.strDisplayName.IsEmpty()) info.strDisplayName = info.strComName;
    if (!info.strDescription.IsEmpty()) return;
    info.strDescription = info.strDisplayName;
    const int open = info.strDescription.Find(CString(" ("));
    const int close = info.strDescription.Find(u')');
    // The cut happens only when the first ')' ends the string, so "USB Serial (COM3)" becomes "USB
    // Serial", while an earlier ')' leaves the name whole.
    if (open > 0 && close == info.strDescription.GetLength() - 1) info.strDescription = info.strDescription.Left(open);
}
