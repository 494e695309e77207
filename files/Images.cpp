#include "files/Images.h"

#include <algorithm>
#include <iterator>

DWORD g_dwHostImage[IMAGE_SLOTS];
DWORD g_dwRemoteImage[IMAGE_SLOTS];

void BlankImage(DWORD (&image)[IMAGE_SLOTS])
{
    std::fill(std::begin(image), std::end(image), IMAGE_BLANK_SLOT);
}
