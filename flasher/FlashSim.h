#pragma once
// The built-in simulated device behind --simulate. On Linux it plays the
// device on a pseudo-terminal; Windows has no pseudo-terminals, so there the
// option is refused with a word on what to use instead.
#include "flasher/FlashOptions.h"

#include <memory>
#include <string>

// Starts the simulated device and puts its line's path in portPath; the
// device runs as long as the returned object lives. Empty, with the English
// advice in advice, when it cannot run.
std::shared_ptr<void> StartFlashSimulator(const FLASH_SIM_OPTIONS& knobs, std::string& portPath, std::string& advice);
