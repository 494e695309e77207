#include "flasher/FlashSim.h"

#include "devsim/DeviceSim.h"
#include "serial/SerialPortEx.h"

bool StartFlashSimulator(const FLASH_SIM_OPTIONS& knobs, FLASH_SIM_LINE& line, std::string& advice)
{
    auto sim = std::make_shared<CDeviceSim>(FlashSimOptions(knobs));
    if (!sim->Start()) {
        advice = "the simulated device could not make a pseudo-terminal; check /dev/ptmx";
        return false;
    }
    auto port = std::make_unique<CSerialPortEx>();
    // The built-in device answers at once unless it is paced like the line.
    port->SetDeviceAnswersAtOnce(knobs.bLineRate ? FALSE : TRUE);
    line.strPort = sim->PortPath();
    line.device = std::move(sim);
    line.port = std::move(port);
    return true;
}
