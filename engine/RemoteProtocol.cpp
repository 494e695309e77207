// The remote job: the remote data image goes out from word 0 in frames of
// 512 words, one answer per frame, no resend, until the device has accepted
// the frame that carried the slot just past the last word.
#include "engine/EngineTexts.h"
#include "engine/UpgradeEngine.h"

namespace {

constexpr int REMOTE_WORDS_PER_FRAME = 512;
constexpr int REMOTE_MIN_WORDS = 500;
constexpr int REMOTE_MAX_WORDS = 0x80000;
// Slots from here on never go out; a frame reaching them is filled with
// erased words instead.
constexpr DWORD REMOTE_SLOT_LIMIT = 0x80000;
constexpr WORD REMOTE_FILL_WORD = 0xFFFF;
constexpr int REMOTE_CHECKSUM_AT = 1028;

} // namespace

void CUpgradeEngine::RemoteUpgradeStep(const BYTE* pReply, int n)
{
    if (ApplySharedRules(pReply, n)) return;
    switch (m_nState) {
    case STATE_IDENTIFY:
        RemoteIdentified(pReply, n);
        return;
    case STATE_READ_CHECK:
        RemoteReadChecked(pReply, n);
        return;
    case STATE_WRITE:
        RemoteBlockAnswered(pReply, n);
        return;
    default:
        return;
    }
}

BOOL CUpgradeEngine::IsRemoteCountValid() const
{
    const int nWords = m_fileManage.m_nRemoteWords;
    return nWords >= REMOTE_MIN_WORDS && nWords <= REMOTE_MAX_WORDS;
}

void CUpgradeEngine::RemoteIdentified(const BYTE* pReply, int n)
{
    if (n != IDENTIFY_REPLY_LEN) return FailJob(TEXT_READ_FAILED_RETRY, JOB_END_IDENTIFY_REFUSED);
    if (!IsIdentifyReply(pReply)) return FailJob(TEXT_UPGRADE_FAILED, JOB_END_IDENTIFY_REFUSED);
    if (!m_serialPort.IsReaderRunning() || StopsHere(JOB_REMOTE)) return;
    m_nState = STATE_READ_CHECK;
    // The read request is built in the frame buffer, like every remote request.
    BYTE* request = m_abRemoteFrame;
    request[0] = CMD_READ;
    request[1] = 0x00;
    request[2] = 0x00;
    request[3] = 0x00;
    SendRequest(request, 4, READ_REPLY_LEN);
}

void CUpgradeEngine::RemoteReadChecked(const BYTE* pReply, int n)
{
    // Unlike the host job, a bad read here keeps the link and the supervisor.
    if (n != READ_REPLY_LEN) return FailJob(TEXT_READ_FAILED_RETRY, JOB_END_READ_CHECK_FAILED);
    const READ_CHECK check = CheckReadReply(pReply);
    if (check == READ_CHECK_FAILED) return FailJob(TEXT_READ_FAILED_RETRY, JOB_END_READ_CHECK_FAILED);
    m_bShortFrame = check == READ_CHECK_SHORT ? TRUE : FALSE;
    if (!IsRemoteCountValid()) return FailJob(TEXT_REMOTE_FILE_ERROR, JOB_END_FILE_REFUSED);
    if (!m_serialPort.IsReaderRunning() || StopsHere(JOB_REMOTE)) return;
    m_nWritePos = 0;
    m_nState = STATE_WRITE;
    SendRemoteFrame();
    Notify(ENGINE_BLOCK_SENT, JOB_REMOTE);
}

void CUpgradeEngine::RemoteBlockAnswered(const BYTE* pReply, int n)
{
    if (n != 1 || pReply[0] != REPLY_ACK) return FailJob(TEXT_READ_FAILED_RETRY, JOB_END_FRAME_REFUSED);
    if (!IsRemoteCountValid()) return FailJob(TEXT_REMOTE_FILE_ERROR, JOB_END_FILE_REFUSED);
    const DWORD nWords = static_cast<DWORD>(m_fileManage.m_nRemoteWords);
    // Success only once the device has accepted the frame that holds the
    // last word: a refused last frame is a failed job, and its late answer
    // must not meet the next job's identification.
    if (m_nWritePos > nWords) return RemoteSucceeded();
    SetProgress(static_cast<int>(m_nWritePos * 100 / nWords));
    if (!m_serialPort.IsReaderRunning() || StopsHere(JOB_REMOTE)) return;
    Sleep(static_cast<DWORD>(m_timing.nRemoteFramePauseMs));
    SendRemoteFrame();
    Notify(ENGINE_BLOCK_SENT, JOB_REMOTE);
}

void CUpgradeEngine::RemoteSucceeded()
{
    m_bUpgradeRemote = FALSE;
    m_nWritePos = 0;
    m_nState = STATE_JOB_DONE;
    AddLogLine(TEXT_REMOTE_SUCCEEDED);
    SetProgress(100);
    EndJob(JOB_REMOTE, JOB_END_SUCCEEDED);
    // The finish need not wait for the cycle. The host job's identification
    // does: a device may still send surplus bytes after its last answer, and
    // the cycle's wait lets them pass before a reply they could spoil.
    if (!m_bUpgradeHost) WakeSupervisor();
}

// Builds the frame at word m_nWritePos: opcode, 3-byte byte address (twice
// the word index), each word low byte first, 16-bit byte sum.
void CUpgradeEngine::SendRemoteFrame()
{
    const DWORD first = m_nWritePos;
    const DWORD address = 2 * first;
    BYTE* frame = m_abRemoteFrame;
    frame[0] = CMD_WRITE_REMOTE;
    frame[1] = static_cast<BYTE>(address);
    frame[2] = static_cast<BYTE>(address >> 8);
    frame[3] = static_cast<BYTE>(address >> 16);
    unsigned sum = frame[0] + frame[1] + frame[2] + frame[3];
    BYTE* out = frame + 4;
    for (DWORD index = first; index < first + REMOTE_WORDS_PER_FRAME; ++index) {
        const WORD word = index < REMOTE_SLOT_LIMIT ? static_cast<WORD>(g_dwRemoteImage[index]) : REMOTE_FILL_WORD;
        out[0] = static_cast<BYTE>(word);
        out[1] = static_cast<BYTE>(word >> 8);
        sum += out[0] + out[1];
        out += 2;
    }
    frame[REMOTE_CHECKSUM_AT] = static_cast<BYTE>(sum);
    frame[REMOTE_CHECKSUM_AT + 1] = static_cast<BYTE>(sum >> 8);
    m_nWritePos = first + REMOTE_WORDS_PER_FRAME;
    SendRequest(frame, m_bShortFrame ? REMOTE_CHECKSUM_AT : REMOTE_FRAME_LEN, 1);
}
