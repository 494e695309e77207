#pragma once
// The few fixed-width names the rest of the code is written in, so that the
// device-facing code reads the same as the protocol tables it implements.
#include <cstddef>
#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using BOOL = int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// First message number free for the program's own messages.
constexpr UINT WM_USER = 0x0400;
