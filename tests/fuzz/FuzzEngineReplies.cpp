// libFuzzer target: the engine's handling of the device's replies, through
// the scripted port. Invariant: a job succeeds only when every block went
// out and the last sending of each was answered "accepted" (one byte 0x01).
//
// Input: byte 0 chooses the job (bit 0: remote data, else host firmware) and
// the read answer the device gives when it plays along (bit 1: short
// frames). Then one step per control byte c:
//   c < 0x70          the answer a willing device gives in the current state
//   0x70 <= c < 0x80  the single byte c - 0x70 (0x00 refuses a block)
//   c >= 0x80         any reply: 1536 bytes when bit 6 is set, else as many
//                     as the next byte says; its bytes follow in the input
#include "files/Images.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/TestEngine.h"

#include <cstdlib>
#include <map>

namespace {

constexpr int FUZZ_REMOTE_WORDS = 2000;     // four frames: short runs, every rule reached
constexpr DWORD HOST_LAST_BLOCK = 0x15000;
constexpr BYTE STEP_WILLING_END = 0x70;
constexpr BYTE STEP_ANY_REPLY = 0x80;
constexpr BYTE STEP_READ_LENGTH = 0x40;

class CInput {
public:
    CInput(const std::uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    BYTE Next() { return m_pos < m_size ? m_data[m_pos++] : 0; }

private:
    const std::uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// The last sending of every block, and whether its answer was "accepted".
struct BLOCK_LEDGER {
    std::map<DWORD, bool> accepted;   // by frame address
    DWORD dwLast = 0;
    bool bAny = false;
};

BYTES WillingAnswer(BYTE state, bool bShortFrames)
{
    switch (state) {
    case STATE_IDENTIFY: return IDENTIFY_OK;
    case STATE_READ_CHECK: return bShortFrames ? ShortFrameReadReply() : LongFrameReadReply();
    default: return {REPLY_ACK};
    }
}

BYTES NextReply(CInput& in, BYTE state, bool bShortFrames)
{
    const BYTE c = in.Next();
    if (c < STEP_WILLING_END) return WillingAnswer(state, bShortFrames);
    if (c < STEP_ANY_REPLY) return {static_cast<BYTE>(c - STEP_WILLING_END)};
    const size_t nLen = (c & STEP_READ_LENGTH) ? READ_REPLY_LEN : in.Next();
    BYTES reply(nLen);
    for (BYTE& b : reply) b = in.Next();
    return reply;
}

void CheckSuccess(const BLOCK_LEDGER& ledger, bool bRemote)
{
    for (const auto& [address, bAccepted] : ledger.accepted)
        if (!bAccepted) std::abort();  // a block whose last sending was not accepted
    if (bRemote) {
        for (DWORD word = 0; word <= FUZZ_REMOTE_WORDS; word += 512)
            if (ledger.accepted.count(2 * word) == 0) std::abort();
    } else if (ledger.accepted.count(0) == 0 || ledger.accepted.count(HOST_LAST_BLOCK) == 0) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    CInput in(data, size);
    const BYTE byMode = in.Next();
    const bool bRemote = (byMode & 1) != 0;
    const bool bShortFrames = (byMode & 2) != 0;
    const BYTE byWriteOpcode = bRemote ? CMD_WRITE_REMOTE : CMD_WRITE_HOST;

    CTestEngine e;
    BLOCK_LEDGER ledger;
    e.Link().SetResponder([&](const BYTES& request) {
        if (request.size() > 4 && request[0] == byWriteOpcode) {
            ledger.dwLast = FrameAddress(request);
            ledger.accepted[ledger.dwLast] = false;
            ledger.bAny = true;
        }
        return BYTES{};
    });
    e.FileManager().m_nRemoteWords = FUZZ_REMOTE_WORDS;
    e.BeginJobs(bRemote, !bRemote);

    while (!in.Empty() && (e.Engine().IsJobChosen(JOB_REMOTE) || e.Engine().IsJobChosen(JOB_HOST))) {
        const BYTE state = e.Engine().State();
        const BYTES reply = NextReply(in, state, bShortFrames);
        if (state == STATE_WRITE && ledger.bAny) ledger.accepted[ledger.dwLast] = reply == BYTES{REPLY_ACK};
        e.Reply(reply);
    }
    if (e.CountEnds(JOB_END_SUCCEEDED) > 0) CheckSuccess(ledger, bRemote);
    return 0;
}
