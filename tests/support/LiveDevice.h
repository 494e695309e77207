#pragma once
// The simulated device in a test of whole upgrades: as a case describes it,
// and whether its memory then holds what the upgrade wrote.
#include "devsim/DeviceModel.h"
#include "files/Images.h"

#include <string>
#include <vector>

// The device's frame form, the block frames it refuses (counted over all,
// remote first), and stray 0x01 bytes after each block answer from frame
// nStrayFrom on (SIM_OFF: none).
inline SIM_OPTIONS LiveCaseDevice(bool bShortFrames, const std::vector<int>& refuseFrames, int nStrayFrom)
{
    SIM_OPTIONS options;
    if (bShortFrames) options.AskForShortFrames();
    options.refuseFrames = refuseFrames;
    if (nStrayFrom != SIM_OFF) {
        options.garbageAfterReply = {SIM_REPLY_ACK, SIM_REPLY_ACK, SIM_REPLY_ACK};
        options.nGarbageFromFrame = nStrayFrom;
    }
    return options;
}

// Every remote word of the loaded data, and every host word of the image
// from the device's first frame address on (the frame form chooses it; the
// words below it are never written).

// Empty when the memory matches; otherwise the first word that differs.
inline std::string DeviceMemoryMismatch(const CDeviceModel& device, int nRemoteWords, bool bShortFrames)
{
    for (int i = 0; i < nRemoteWords; ++i) {
        if (device.RemoteWord(static_cast<DWORD>(i)) != static_cast<WORD>(g_dwRemoteImage[i])) {
            return "remote word " + std::to_string(i);
        }
    }
    const DWORD dwFirst = bShortFrames ? 0x2000 : 0x3000;
    for (DWORD a = 0; a < 0x15400; a += 2) {
        if (a >= 1024 && a < dwFirst) continue;  // never written
        if (device.HostWord(a) != (g_dwHostImage[a] & 0xFFFFFFu)) return "host address " + std::to_string(a);
    }
    return {};
}
