#include "files/Images.h"

#include <cstring>
#include <sys/mman.h>

namespace {

// Aligned to a huge page, so that the first fill of an image can fault in
// two large pages instead of a thousand small ones.
constexpr size_t IMAGE_ALIGNMENT = 2 * 1024 * 1024;

void AskForHugePages(DWORD (&image)[IMAGE_SLOTS])
{
    // Only advice: where huge pages are off, the fill works all the same.
    madvise(image, sizeof image, MADV_HUGEPAGE);
}

} // namespace

alignas(IMAGE_ALIGNMENT) DWORD g_dwHostImage[IMAGE_SLOTS];
alignas(IMAGE_ALIGNMENT) DWORD g_dwRemoteImage[IMAGE_SLOTS];

void BlankImage(DWORD (&image)[IMAGE_SLOTS])
{
    static const bool s_bAdvised = [] {
        AskForHugePages(g_dwHostImage);
        AskForHugePages(g_dwRemoteImage);
        return true;
    }();
    (void)s_bAdvised;
    // All ones in every byte is all ones in every slot; one memset is the
    // cheapest way through 4 MiB.
    static_assert(IMAGE_BLANK_SLOT == 0xFFFFFFFF);
    std::memset(image, 0xFF, sizeof image);
}
