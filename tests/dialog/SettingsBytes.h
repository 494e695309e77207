#pragma once
// The settings file's bytes, written out by hand: little-endian counts and
// UTF-16 code units.
#include "platform/CString.h"
#include "platform/Types.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

inline std::vector<BYTE> Count(std::int32_t n)
{
    const auto u = static_cast<std::uint32_t>(n);
    return {static_cast<BYTE>(u), static_cast<BYTE>(u >> 8), static_cast<BYTE>(u >> 16), static_cast<BYTE>(u >> 24)};
}

inline std::vector<BYTE> Units(const std::u16string& text)
{
    std::vector<BYTE> out;
    for (const char16_t unit : text) {
        out.push_back(static_cast<BYTE>(unit & 0xFF));
        out.push_back(static_cast<BYTE>(unit >> 8));
    }
    return out;
}

inline std::vector<BYTE> Join(std::initializer_list<std::vector<BYTE>> parts)
{
    std::vector<BYTE> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// A path as the file holds it: its count of units, then the units.
inline std::vector<BYTE> Counted(const std::string& utf8)
{
    const std::u16string units = CString::FromUtf8(utf8).Units();
    return Join({Count(static_cast<std::int32_t>(units.size())), Units(units)});
}
