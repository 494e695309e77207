/*
 * Builds the model in-process behind a simulated link; this start never fails and leaves advice
 * untouched.
 */
#include "flasher/FlashSim.h"

#include "devsim/SimulatedLink.h"

bool StartFlashSimulator(const FLASH_SIM_OPTIONS& knobs, FLASH_SIM_LINE& line, std::string&)
{
    auto device = std::make_shared<CDeviceModel>(FlashSimOptions(knobs));
    line.port = std::make_unique<CSimulatedLink>(device);
    line.device = std::move(device);
    line.strPort = SIM_LINK_PORT_NAME;
    return true;
}
