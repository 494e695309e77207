/*
 * Turns the flasher's --simulate knobs into the device model's options; both the pseudo-terminal
 * start and the in-process start build their device from this result.
 */
#include "flasher/FlashSim.h"

#include "devsim/DeviceModel.h"

SIM_OPTIONS FlashSimOptions(const FLASH_SIM_OPTIONS& knobs)
{
    SIM_OPTIONS sim;
    if (knobs.bShortFrames) sim.AskForShortFrames();
    sim.refuseFrames = knobs.refuseFrames;
    sim.bThrottle = knobs.bLineRate;
    // A knob counts the frames answered before the event, so the event falls on the next frame:
    // nHangUpAfter 3 gives frame 4. A negative knob leaves the model's own setting.
    if (knobs.nHangUpAfter >= 0) sim.nHangUpAtFrame = knobs.nHangUpAfter + 1;
    if (knobs.nSilentAfter >= 0) sim.nSilentFromFrame = knobs.nSilentAfter + 1;
    sim.nReplyDelayMs = knobs.nDelayMs;
    sim.nReadReplyLen = knobs.nReadReplyLen;
    sim.bHangUpAtFinish = knobs.bHangUpAtFinish;
    // Zero or less adds no stray bytes; otherwise three extra ACK replies follow the replies from
    // that frame on.
    if (knobs.nStrayFrom > 0) {
        sim.garbageAfterReply = {SIM_REPLY_ACK, SIM_REPLY_ACK, SIM_REPLY_ACK};
        sim.nGarbageFromFrame = knobs.nStrayFrom;
    }
    return sim;
}
