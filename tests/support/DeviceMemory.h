#pragma once
// Whether the simulated device's memory holds what a whole upgrade wrote:
// every remote word of the loaded data, and every host word of the image
// from the device's first frame address on (the frame form chooses it; the
// words below it are never written).
#include "devsim/DeviceModel.h"
#include "files/Images.h"

#include <string>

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
