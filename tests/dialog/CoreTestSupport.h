#pragma once
// The window core against a fake face and a scripted device: what a window
// would show, with no toolkit. The test's own thread is the window's thread;
// it hands the device's answers to the core one at a time, as the port's
// reader would, and serves the core's wake-ups.
#include "dialog/AppTexts.h"
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "dialog/WindowCore.h"
#include "engine/EngineTexts.h"
#include "platform/Sync.h"
#include "samples/SampleFiles.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/RecordingLink.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

using LINES = std::vector<std::string>;

// Draws nothing; keeps what a window would show and answers as told.
class CFakeFace : public CWindowFace {
public:
    struct BOX {
        std::string text;
        UINT type;
    };

    void ShowLogLines(const std::vector<CString>& lines, size_t nUnchanged) override
    {
        // The rows the core says are unchanged must be what was shown.
        EXPECT_LE(nUnchanged, m_lines.size());
        for (size_t i = 0; i < nUnchanged && i < m_lines.size(); ++i) EXPECT_EQ(m_lines[i], lines[i].ToUtf8());
        m_lines.clear();
        for (const CString& line : lines) m_lines.push_back(line.ToUtf8());
        ++m_nLogDraws;
    }
    void SetProgressPos(int nPos) override { m_nProgress = nPos; }
    void SetBoxText(int nId, const CString& text) override { m_boxes[nId] = text.ToUtf8(); }
    BOOL IsTicked(int nId) const override
    {
        const auto it = m_ticks.find(nId);
        return it != m_ticks.end() && it->second;
    }
    void SetTicked(int nId, BOOL bTicked) override { m_ticks[nId] = bTicked; }
    BOOL ChooseFile(const char* pszFilter, const CString& folder, CString& path) override
    {
        m_filters.push_back(pszFilter);
        m_folders.push_back(folder.ToUtf8());
        if (m_fileAnswers.empty() || !m_fileAnswers.front()) {
            if (!m_fileAnswers.empty()) m_fileAnswers.pop_front();
            return FALSE;
        }
        path = CString::FromUtf8(*m_fileAnswers.front());
        m_fileAnswers.pop_front();
        return TRUE;
    }
    int ShowMessageBox(const CString& text, UINT type) override
    {
        m_shown.push_back(BOX{text.ToUtf8(), type});
        if (m_onBox) m_onBox();
        if ((type & MB_YESNO) != MB_YESNO) return IDOK;
        return m_bAnswerYes ? IDYES : IDNO;
    }
    void WakeWindowThread() override { m_wake.SetEvent(); }
    void EndDialog(int nResult) override { m_nEndResult = nResult; }

    LINES m_lines;
    int m_nLogDraws = 0;
    int m_nProgress = -1;
    std::map<int, std::string> m_boxes;
    std::map<int, BOOL> m_ticks;
    // The next file dialogs' answers: a path, or nullopt for a cancel.
    std::deque<std::optional<std::string>> m_fileAnswers;
    std::vector<std::string> m_filters;
    std::vector<std::string> m_folders;
    std::vector<BOX> m_shown;
    bool m_bAnswerYes = false;
    std::function<void()> m_onBox;   // runs while a box is open
    CEvent m_wake;
    int m_nEndResult = 0;            // 0: the dialog has not ended
};

// The device as the tests play it: ready to every probe, the right
// identification and read reply, and each host block taken until
// nBlocksAnswered, then silence (negative: every block).
struct FAKE_DEVICE {
    std::atomic<int> nBlocksAnswered{-1};
    std::atomic<bool> bIdentifies{true};
    std::atomic<bool> bSilent{false};
    std::atomic<int> nBlocks{0};

    BYTES Answer(const BYTES& request)
    {
        if (bSilent) return {};
        switch (request[0]) {
        case CMD_PROBE: return {REPLY_READY};
        case CMD_IDENTIFY: return bIdentifies ? IDENTIFY_OK : BYTES(IDENTIFY_REPLY_LEN, 0x00);
        case CMD_READ: return ShortFrameReadReply();
        case CMD_WRITE_HOST:
        case CMD_WRITE_REMOTE: {
            const int nBlock = ++nBlocks;
            return nBlocksAnswered < 0 || nBlock <= nBlocksAnswered ? BYTES{REPLY_ACK} : BYTES{};
        }
        default: return {};
        }
    }
};

class CoreTest : public ::testing::Test {
protected:
    static constexpr int DEADLINE_MS = 20000;
    static constexpr const char* PORT = "/dev/fake0";

    // The core with its settings and record in the test's folder; the
    // settings file's content, if any, is written first.
    void MakeCore(const std::optional<SETTINGS_PATHS>& settings = std::nullopt, WINDOW_SETUP setup = WINDOW_SETUP())
    {
        if (settings) {
            ASSERT_TRUE(WriteSettingsFile(SettingsPath(), *settings));
        }
        auto link = std::make_unique<CRecordingLink>();
        m_pLink = link.get();
        m_pLink->SetResponder([this](const BYTES& request) { return m_device.Answer(request); });
        if (setup.settingsReadPath.IsEmpty()) setup.settingsReadPath = setup.settingsWritePath = SettingsPath();
        if (setup.recordDir.IsEmpty()) setup.recordDir = CString::FromUtf8(m_dir.Path("records"));
        setup.nExitPauseMs = 0;
        setup.timing.nCycleMs = 2;
        setup.timing.nFinishPauseMs = 2;
        setup.timing.nRemoteFramePauseMs = 0;
        m_core = std::make_unique<CWindowCore>(
            m_face, std::move(link), [this] { return m_bAdapterPresent ? CString(PORT) : CString(); },
            std::move(setup));
        m_core->OnInitDialog();
    }
    void TearDown() override { m_core.reset(); }

    CString SettingsPath() const { return CString::FromUtf8(m_dir.Path("config/plr_bl.sav")); }
    std::string WriteHost(const std::string& name = "host.JV") const
    {
        const std::string path = m_dir.Path(name);
        EXPECT_TRUE(WriteSampleHostFile(path));
        return path;
    }
    std::string WriteRemote(const std::string& name = "remote.dat") const
    {
        const std::string path = m_dir.Path(name);
        EXPECT_TRUE(WriteSampleRemoteFile(path));
        return path;
    }

    // Serves the core as a window's event loop would, handing it the
    // device's answers one by one, until done() or the deadline.
    bool PumpUntil(const std::function<bool()>& done, int nDeadlineMs = DEADLINE_MS)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nDeadlineMs);
        for (;;) {
            ServeOnce();
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!m_pLink->HasPending()) m_face.m_wake.Wait(1);
        }
    }
    void ServeOnce()
    {
        if (m_face.m_wake.IsSet()) {
            m_face.m_wake.ResetEvent();
            m_core->OnWake();
        }
        // One answer at a time, so that a test sees the job's steps.
        BYTES reply;
        if (m_core && !m_core->HasEnded() && m_pLink->TakePending(reply)) {
            m_pLink->Owner()->PostMessage(WM_SERIAL_RECEIVED, static_cast<WPARAM>(m_pLink->Fill(reply)), 1);
            m_core->OnWake();
        }
    }
    // Serves the core for a while, whatever happens.
    void PumpFor(int nMs)
    {
        PumpUntil([] { return false; }, nMs);
    }
    bool LogBecomes(const LINES& expected)
    {
        return PumpUntil([&] { return m_face.m_lines == expected; });
    }
    bool HasLine(const char* text) const
    {
        return std::find(m_face.m_lines.begin(), m_face.m_lines.end(), std::string(text)) != m_face.m_lines.end();
    }
    void Tick(bool bRemote, bool bHost)
    {
        m_face.m_ticks[IDC_CHECK_UPGRADE_REMOTE] = bRemote;
        m_face.m_ticks[IDC_CHECK_UPGRADE_HOST] = bHost;
    }
    // The record's lines so far, whatever their days.
    LINES RecordLines() const;

    CTempFolder m_dir{"pelorun-core"};
    CFakeFace m_face;
    FAKE_DEVICE m_device;
    CRecordingLink* m_pLink = nullptr;
    std::atomic<bool> m_bAdapterPresent{true};
    std::unique_ptr<CWindowCore> m_core;
};
