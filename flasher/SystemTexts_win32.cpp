/*
 * Holds the Windows wording for the flasher's port option and related help texts. They are built
 * once, on the first call, into a function-local static and returned by reference for the
 * program's life.
 */
#include "flasher/SystemTexts.h"

const FLASH_SYSTEM_TEXTS& FlashSystemTexts()
{
    static const FLASH_SYSTEM_TEXTS texts{
        "COM port of the serial line, COM5 or \\\\.\\COM12 (default: find the adapter)",
        "COMn",
        "COM5",
        "A station on every adapter port, named by its COM port",
        "The device answers at once, sooner than a 56000-baud line allows (a device or simulator behind a "
        "virtual null-modem pair); without it such answers are taken for stray bytes",
        "a device that answers at once (one behind a virtual null-modem pair)",
    };
    return texts;
}
