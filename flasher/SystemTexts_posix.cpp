/*
 * Supplies Linux's wording for the flasher's help and advice.
 */
#include "flasher/SystemTexts.h"

const FLASH_SYSTEM_TEXTS& FlashSystemTexts()
{
    // The texts are initialized by position in the order of FLASH_SYSTEM_TEXTS's fields, so adding
    // or reordering a field shifts every text after it. The static is built once, on the first
    // call, and the returned reference stays valid.
    static const FLASH_SYSTEM_TEXTS texts{
        "Device path of the serial line (default: find the adapter)",
        "PATH",
        "/dev/ttyUSB0",
        "A station on every adapter port, named by its /dev/serial/by-path link",
        "The device answers at once, sooner than a 56000-baud line allows (pelorun-sim when not throttled, "
        "a device on a pseudo-terminal or behind an emulated adapter); without it such answers are taken for "
        "stray bytes",
        "a device that answers at once (pelorun-sim without --throttle, one on a pseudo-terminal or behind an "
        "emulated adapter)",
    };
    return texts;
}
