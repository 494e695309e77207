#include "files/Images.h"

#include <cstring>

DWORD g_dwHostImage[IMAGE_SLOTS];
DWORD g_dwRemoteImage[IMAGE_SLOTS];

void BlankImage(DWORD (&image)[IMAGE_SLOTS])
{
    // All ones in every byte is all ones in every slot; one memset is the
    // cheapest way through 4 MiB.
    static_assert(IMAGE_BLANK_SLOT == 0xFFFFFFFF);
    std::memset(image, 0xFF, sizeof image);
}
