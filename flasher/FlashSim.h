#pragma once
// The built-in simulated device behind --simulate. On Linux it plays the
// device on a pseudo-terminal, reached through the real port as hardware
// is; Windows has no pseudo-terminals, so there the same device model runs
// in-process behind the engine's link seam.
#include "devsim/DeviceModel.h"
#include "flasher/FlashOptions.h"
#include "serial/SerialLink.h"

#include <memory>
#include <string>

struct FLASH_SIM_LINE {
    std::shared_ptr<void> device;        // the device runs as long as this lives
    std::unique_ptr<CSerialLink> port;   // the line the engine drives to it
    std::string strPort;                 // its name, as the port finder gives it
};

// The device the knobs describe.
SIM_OPTIONS FlashSimOptions(const FLASH_SIM_OPTIONS& knobs);

// Starts the simulated device and fills line; FALSE, with the English
// advice in advice, when it cannot run.
bool StartFlashSimulator(const FLASH_SIM_OPTIONS& knobs, FLASH_SIM_LINE& line, std::string& advice);
