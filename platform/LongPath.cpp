#include "platform/LongPath.h"

namespace {

bool IsLetter(char16_t unit)
{
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z');
}

} // namespace

std::u16string ExtendedLengthPath(const std::u16string& fullPath)
{
    const bool bDrive = fullPath.size() >= 3 && IsLetter(fullPath[0]) && fullPath[1] == u':' && fullPath[2] == u'\\';
    if (bDrive) return u"\\\\?\\" + fullPath;
    const bool bPrefixed = fullPath.rfind(u"\\\\?\\", 0) == 0 || fullPath.rfind(u"\\\\.\\", 0) == 0;
    // A third backslash means no server name follows, so such a path is left alone.
    const bool bShare = fullPath.size() > 2 && fullPath.rfind(u"\\\\", 0) == 0 && fullPath[2] != u'\\';
    if (bShare && !bPrefixed) return u"\\\\?\\UNC\\" + fullPath.substr(2);
    return fullPath;
}
