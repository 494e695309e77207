#include "flasher/FlashSim.h"

std::shared_ptr<void> StartFlashSimulator(const FLASH_SIM_OPTIONS&, std::string&, std::string& advice)
{
    advice = "--simulate runs on Linux only (it needs a pseudo-terminal); on Windows connect the device and name "
             "its line with --port COMn, or leave --port out to find the adapter";
    return nullptr;
}
