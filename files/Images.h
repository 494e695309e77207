#pragma once
// The two images the engine sends from. Each is one fixed table for the
// whole run, filled in place by every load; no load allocates an image.
#include "platform/Types.h"

constexpr int IMAGE_SLOTS = 1048576;          // 4 MiB of 32-bit slots each
constexpr DWORD IMAGE_BLANK_SLOT = 0xFFFFFFFF; // erased flash reads as all ones

// Index = program address; slot = b0 | b1 << 8 | b2 << 16 | b3 << 24 of a
// four-byte group; the device receives the low three bytes.
extern DWORD g_dwHostImage[1048576];
// Slot k carries word k of the remote data image in its low 16 bits.
extern DWORD g_dwRemoteImage[1048576];

// Sets every slot of an image to all ones.
void BlankImage(DWORD (&image)[IMAGE_SLOTS]);
