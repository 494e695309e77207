#include "files/Images.h"

#include <cstring>

// Plain tables: a PE image cannot align a section to a huge page, and
// Windows gives huge pages only to a privileged process that asks for them.
DWORD g_dwHostImage[IMAGE_SLOTS];
DWORD g_dwRemoteImage[IMAGE_SLOTS];

void BlankImage(DWORD (&image)[IMAGE_SLOTS])
{
    // All ones in every byte is all ones in every slot; one memset is the
    // cheapest way through 4 MiB.
    static_assert(IMAGE_BLANK_SLOT == 0xFFFFFFFF);
    std::memset(image, 0xFF, sizeof image);
}
