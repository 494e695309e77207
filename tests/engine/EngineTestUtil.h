#pragma once
// Replies and frame readers shared by the protocol tests.
#include "engine/Protocol.h"
#include "tests/engine/RecordingLink.h"

#include <numeric>

inline const BYTES IDENTIFY_OK{0x07, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A read reply of the given length whose first three bytes are given.
inline BYTES ReadReply(BYTE b0, BYTE b1, BYTE b2, int nLen = READ_REPLY_LEN)
{
    BYTES reply(static_cast<size_t>(nLen), 0x5A);
    if (nLen >= 3) {
        reply[0] = b0;
        reply[1] = b1;
        reply[2] = b2;
    }
    return reply;
}
inline BYTES LongFrameReadReply() { return ReadReply(0x00, 0x30, 0x00); }
inline BYTES ShortFrameReadReply() { return ReadReply(0x04, 0x04, 0x00); }

inline DWORD FrameAddress(const BYTES& frame)
{
    return frame[1] | static_cast<DWORD>(frame[2]) << 8 | static_cast<DWORD>(frame[3]) << 16;
}

// The 16-bit byte sum over the first nLen bytes.
inline WORD ByteSum(const BYTES& frame, size_t nLen)
{
    return static_cast<WORD>(std::accumulate(frame.begin(), frame.begin() + static_cast<long>(nLen), 0u));
}

inline std::vector<BYTES> FramesWithOpcode(const std::vector<BYTES>& requests, BYTE opcode)
{
    std::vector<BYTES> frames;
    for (const auto& r : requests) {
        if (!r.empty() && r[0] == opcode && r.size() > 4) frames.push_back(r);
    }
    return frames;
}
