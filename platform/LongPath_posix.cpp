/*
 * On Linux a path needs no long form, so both calls pass its bytes through unchanged.
 */
#include "platform/LongPath.h"

CString SystemPathForm(const CString& path)
{
    return path;
}

std::filesystem::path FileSystemPath(const CString& path)
{
    return std::filesystem::path(path.ToPathBytes());
}
