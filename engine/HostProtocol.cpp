// The host job: the host firmware image goes out in blocks of 512 program
// words (1024 address units), from the start address up to 0x15000, then
// the block at address 0, which the device takes last.
#include "engine/EngineTexts.h"
#include "engine/UpgradeEngine.h"

namespace {

constexpr DWORD HOST_START_LONG = 0x3000;    // also the lowest value the read check accepts
constexpr DWORD HOST_START_SHORT = 0x2000;
constexpr DWORD HOST_BLOCK_UNITS = 1024;
constexpr int HOST_WORDS_PER_BLOCK = 512;
constexpr DWORD HOST_LAST_BLOCK = 86016;      // 0x15000
constexpr DWORD HOST_RANGE_END = 87039;       // 0x153FF: a next address above it wraps to 0
constexpr int HOST_RANGE_UNITS = 87040;       // denominator of the progress
constexpr int HOST_CHECKSUM_AT = 1540;
// The next address lands here only after the block at address 0 went in.
constexpr DWORD HOST_DONE_FIRST = 1024;
constexpr DWORD HOST_DONE_LAST = 8191;

constexpr BYTE READ_REQUEST[4] = {CMD_READ, 0x00, 0x00, 0x00};

} // namespace

void CUpgradeEngine::HostUpgradeStep(const BYTE* pReply, int n)
{
    if (ApplySharedRules(pReply, n)) return;
    switch (m_nState) {
    case STATE_IDENTIFY:
        HostIdentified(pReply, n);
        return;
    case STATE_READ_CHECK:
        HostReadChecked(pReply, n);
        return;
    case STATE_WRITE:
        HostBlockAnswered(pReply, n);
        return;
    default:
        return;
    }
}

void CUpgradeEngine::HostIdentified(const BYTE* pReply, int n)
{
    if (n != IDENTIFY_REPLY_LEN) return FailJob(TEXT_READ_FAILED, JOB_END_IDENTIFY_REFUSED);
    if (!IsIdentifyReply(pReply)) return FailJob(TEXT_UPGRADE_FAILED, JOB_END_IDENTIFY_REFUSED);
    if (!m_serialPort.IsReaderRunning() || StopsHere(JOB_HOST)) return;
    m_nState = STATE_READ_CHECK;
    SendRequest(READ_REQUEST, sizeof READ_REQUEST, READ_REPLY_LEN);
}

void CUpgradeEngine::HostReadChecked(const BYTE* pReply, int n)
{
    if (n != READ_REPLY_LEN) {
        // A torn read of the device's memory leaves the link in doubt: the
        // supervisor is ended for the rest of the run.
        m_bUpgradeRemote = FALSE;
        m_bUpgradeHost = FALSE;
        AbortLink();
        AddLogLine(TEXT_READ_FAILED_RETRY);
        EndJob(JOB_HOST, JOB_END_READ_CHECK_FAILED);
        return;
    }
    const READ_CHECK check = CheckReadReply(pReply);
    if (check == READ_CHECK_FAILED) return FailJob(TEXT_READ_FAILED, JOB_END_READ_CHECK_FAILED);
    m_bShortFrame = check == READ_CHECK_SHORT ? TRUE : FALSE;
    if (!m_serialPort.IsReaderRunning() || StopsHere(JOB_HOST)) return;
    m_nWritePos = m_bShortFrame ? HOST_START_SHORT : HOST_START_LONG;
    m_nSentCount = 0;
    m_nBlockStart = m_nWritePos.load();
    m_nRefusalsInRow = 0;
    m_nState = STATE_WRITE;
    SendHostBlock();
    Notify(ENGINE_BLOCK_SENT, JOB_HOST);
}

void CUpgradeEngine::HostBlockAnswered(const BYTE* pReply, int n)
{
    if (n != 1) return;
    const BYTE answer = pReply[0];
    if (answer >= 2) return;  // noise on the line; the device answers again
    const BOOL bRefused = answer == REPLY_NAK;
    if (bRefused) {
        m_nSentCount -= static_cast<int>(HOST_BLOCK_UNITS);
        m_nWritePos = m_nBlockStart.load();
    }
    m_nRefusalsInRow = bRefused ? m_nRefusalsInRow + 1 : 0;
    SetProgress(m_nSentCount * 100 / HOST_RANGE_UNITS);

    DWORD next = m_nWritePos;
    if (next >= HOST_DONE_FIRST && next <= HOST_DONE_LAST) {
        // Past the block at address 0: every block is in. The device said so
        // before its line went, if it went since: the job has succeeded, and
        // only the next block would have needed the reader.
        m_bUpgradeHost = FALSE;
        m_nWritePos = 0;
        m_nState = STATE_JOB_DONE;
        AddLogLine(TEXT_HOST_SUCCEEDED);
        SetProgress(100);
        EndJob(JOB_HOST, JOB_END_SUCCEEDED);
        WakeSupervisor();  // the finish, or the next job, need not wait for the cycle
        return;
    }
    if (!m_serialPort.IsReaderRunning()) return FailJob(TEXT_READ_FAILED, JOB_END_LINK_LOST);
    // A device that refuses one block for ever would keep the job going for
    // ever, replies flowing; the operator's log has no line for this.
    if (m_timing.nMaxResends > 0 && m_nRefusalsInRow > m_timing.nMaxResends) {
        return FailJob(nullptr, JOB_END_BLOCK_REFUSED_TOO_OFTEN);
    }
    if (next > HOST_RANGE_END) next = 0;
    m_nWritePos = next;
    m_nBlockStart = next;
    if (next > HOST_LAST_BLOCK) return FailJob(TEXT_READ_FAILED, JOB_END_ABORTED);
    if (StopsHere(JOB_HOST)) return;
    SendHostBlock();
    Notify(bRefused ? ENGINE_BLOCK_RESENT : ENGINE_BLOCK_SENT, JOB_HOST);
}

// Builds the block at m_nWritePos: opcode, 3-byte address, three bytes per
// program word (the slot's top byte never goes out), 16-bit byte sum.
void CUpgradeEngine::SendHostBlock()
{
    const DWORD address = m_nWritePos;
    BYTE* frame = m_abHostFrame;
    frame[0] = CMD_WRITE_HOST;
    frame[1] = static_cast<BYTE>(address);
    frame[2] = static_cast<BYTE>(address >> 8);
    frame[3] = static_cast<BYTE>(address >> 16);
    unsigned sum = frame[0] + frame[1] + frame[2] + frame[3];
    BYTE* out = frame + 4;
    for (int k = 0; k < HOST_WORDS_PER_BLOCK; ++k) {
        const DWORD slot = g_dwHostImage[address + 2 * static_cast<DWORD>(k)];
        for (int shift = 0; shift < 24; shift += 8) {
            const BYTE b = static_cast<BYTE>(slot >> shift);
            *out++ = b;
            sum += b;
        }
    }
    frame[HOST_CHECKSUM_AT] = static_cast<BYTE>(sum);
    frame[HOST_CHECKSUM_AT + 1] = static_cast<BYTE>(sum >> 8);
    m_nWritePos = address + HOST_BLOCK_UNITS;
    m_nSentCount += static_cast<int>(HOST_BLOCK_UNITS);
    SendRequest(frame, m_bShortFrame ? HOST_CHECKSUM_AT : HOST_FRAME_LEN, 1);
}
