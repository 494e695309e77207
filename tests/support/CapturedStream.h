#pragma once
// What a reporter wrote to a temporary stdio file so far, read without
// disturbing its further writes.
#include <algorithm>
#include <cstdio>
#include <string>

inline std::string ReadAllWritten(std::FILE* pFile)
{
    std::fflush(pFile);
    std::rewind(pFile);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pFile)) > 0) text.append(buffer, n);
    std::fseek(pFile, 0, SEEK_END);
    return text;
}

inline int CountLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}
