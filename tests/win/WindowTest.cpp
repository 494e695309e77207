// The native Windows window on wine's display-less driver, for what belongs
// to the toolkit: the controls where the table puts them, the ways out with
// their results, where this user's files go, the real file dialog, the
// question before leaving a job that writes and a logoff's wait, and one
// whole upgrade against the simulated device on a COM port
// (PELORUN_TEST_COMS, mapped by a fixture onto pelorun-sim's
// pseudo-terminals). What the window decides is
// the core's and is tested headless once, in tests/dialog.
#include "dialog/AppTexts.h"
#include "dialog/DialogTemplate.h"
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "engine/EngineTexts.h"
#include "samples/SampleFiles.h"
#include "serial/SerialPortEx.h"
#include "tests/support/TempFolder.h"
#include "tests/win/ModalWatch.h"
#include "win/PelorunDlg.h"
#include "win/SettingsLocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_QUERYENDSESSION = 0x0011;
constexpr unsigned WM_ENDSESSION = 0x0016;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr unsigned VK_RETURN = 0x0D;
constexpr unsigned VK_ESCAPE = 0x1B;
constexpr std::uint32_t WS_TABSTOP = 0x00010000;
constexpr std::uint32_t WS_DISABLED = 0x08000000;
constexpr std::uint32_t WS_BORDER = 0x00800000;
constexpr std::uint32_t WS_CAPTION = 0x00C00000;
constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_SYSMENU = 0x00080000;
constexpr std::uint32_t WS_EX_STATICEDGE = 0x00020000;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;
constexpr std::uint32_t ES_READONLY = 0x0800;
constexpr std::uint32_t LBS_NOSEL = 0x4000;
constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr std::uint32_t SS_CENTERIMAGE = 0x0200;
constexpr std::uint32_t PBS_SMOOTH = 0x01;
constexpr std::uint32_t BS_TYPEMASK = 0x0F;
constexpr std::uint32_t BS_PUSHBUTTON = 0x00;
constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x01;
constexpr std::uint32_t BS_AUTOCHECKBOX = 0x03;
constexpr std::uint32_t BS_GROUPBOX = 0x07;
constexpr unsigned LB_GETITEMDATA = 0x0199;
constexpr unsigned LB_SETITEMDATA = 0x019A;

constexpr int DEADLINE_MS = 20000;
constexpr int UPGRADE_DEADLINE_MS = 240000;

std::string Utf8(const std::u16string& text)
{
    return CString(text).ToUtf8();
}

std::vector<std::string> Lines(const CPelorunDlg& dlg)
{
    std::vector<std::string> lines;
    for (const CString& line : dlg.Core().LogLines()) lines.push_back(line.ToUtf8());
    return lines;
}

// Port n of PELORUN_TEST_COMS ("COM8,COM10"), each with a simulated device
// of its own behind it; empty when there is none.
std::string TestPort(size_t n)
{
    const char* pszPorts = std::getenv("PELORUN_TEST_COMS");
    std::string ports = pszPorts ? pszPorts : "";
    for (size_t i = 0; i < n; ++i) {
        const size_t nComma = ports.find(',');
        ports = nComma == std::string::npos ? std::string() : ports.substr(nComma + 1);
    }
    return ports.substr(0, ports.find(','));
}

// The lines in the record's folder, whatever day's file they went to.
size_t RecordLineCount(const std::string& dir)
{
    size_t nLines = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string text = ReadWholeFile(entry.path().string());
        nLines += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
    return nLines;
}

// What a message box said and offered.
struct BOX_SEEN {
    std::string text;
    bool bYesNo = false;
};

// Where a file dialog opened, and the filter it offered.
struct FILE_DIALOG_SEEN {
    std::string folder;
    std::string filter;
};

// A modeless window with files of its own and no adapter unless a port is
// given. Every box it opens is seen, and answered: a message box with
// m_nAnswer (0: Enter, the box's default button), the file dialog with
// m_chosen typed in and opened.
class WindowTest : public ::testing::Test {
protected:
    WINDOW_SETUP TestSetup()
    {
        WINDOW_SETUP setup;
        setup.settingsReadPath = CString::FromUtf8(m_dir.Path("plr_bl.sav"));
        setup.settingsWritePath = setup.settingsReadPath;
        setup.recordDir = CString::FromUtf8(m_dir.Path("records"));
        setup.bRecordFailureInLog = true;
        setup.nExitPauseMs = 10;
        setup.timing.nFinishPauseMs = 50;
        return setup;
    }

    void Open(std::function<CString()> finder = [] { return CString(); })
    {
        m_dlg = std::make_unique<CPelorunDlg>(std::make_unique<CSerialPortEx>(), std::move(finder), TestSetup());
        ASSERT_TRUE(m_dlg->Create());
        m_hDlg = m_dlg->GetSafeHwnd();
    }

    // The settings file the window restores its two files from.
    void RememberFiles(bool bRemote, bool bHost)
    {
        const std::string remote = m_dir.Path("r.dat");
        const std::string host = m_dir.Path("h.JV");
        ASSERT_TRUE(WriteSampleRemoteFile(remote));
        ASSERT_TRUE(WriteSampleHostFile(host));
        ASSERT_TRUE(WriteSettingsFile(TestSetup().settingsReadPath, {CString::FromUtf8(bRemote ? remote : ""),
                                                                 CString::FromUtf8(bHost ? host : "")}));
    }

    void TearDown() override { m_dlg.reset(); }

    bool PumpUntil(const std::function<bool()>& done, int nTimeoutMs = DEADLINE_MS)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Win32PumpDialog(m_hDlg, 20);
        }
        return true;
    }

    // The window on the simulated device behind com, with the files
    // remembered, once the device answers.
    void OpenOnDevice(const std::string& com, bool bRemote, bool bHost)
    {
        RememberFiles(bRemote, bHost);
        Open([port = CString::FromUtf8(com)] { return port; });
        ASSERT_TRUE(PumpUntil([&] {
            const CUpgradeEngine& engine = m_dlg->Core().Engine();
            return engine.IsHostConnected() && engine.State() == STATE_PROBE;
        })) << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    }

    void Click(int nId) { Win32SendToDialog(m_hDlg, WM_COMMAND, static_cast<std::uintptr_t>(nId), 0); }

    void Choose(bool bRemote, bool bHost)
    {
        Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_REMOTE, bRemote);
        Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_HOST, bHost);
    }

    void Answer(HDIALOG hBox)
    {
        if (IsFileDialog(hBox)) {
            m_fileDialogs.push_back({Utf8(FileDialogFolder(hBox)), Utf8(FileDialogFilter(hBox))});
            FileDialogOpen(hBox, CString::FromUtf8(m_chosen).Units());
            return;
        }
        m_boxes.push_back({Utf8(MessageBoxText(hBox)),
                           Win32ControlInfo(hBox, IDYES).bFound && Win32ControlInfo(hBox, IDNO).bFound});
        if (m_nAnswer == 0) {
            Win32PressKey(hBox, 0, VK_RETURN);
        } else {
            Win32PostToDialog(hBox, WM_COMMAND, static_cast<std::uintptr_t>(m_nAnswer), 0);
        }
    }

    CTempFolder m_dir{"pelorun-win"};
    std::vector<BOX_SEEN> m_boxes;
    std::vector<FILE_DIALOG_SEEN> m_fileDialogs;
    std::string m_chosen;   // the file typed into the file dialog
    int m_nAnswer = 0;
    CModalWatch m_watch{[this](HDIALOG hBox) { Answer(hBox); }};
    std::unique_ptr<CPelorunDlg> m_dlg;
    HDIALOG m_hDlg = nullptr;
};

std::u16string ClassOf(CONTROL_KIND kind)
{
    switch (kind) {
    case CTRL_DEFAULT_BUTTON:
    case CTRL_PUSH_BUTTON:
    case CTRL_GROUP_BOX:
    case CTRL_AUTO_CHECK_BOX: return u"Button";
    case CTRL_LIST_BOX: return u"ListBox";
    case CTRL_STATIC_LEFT: return u"Static";
    case CTRL_EDIT: return u"Edit";
    case CTRL_PROGRESS: return u"msctls_progress32";
    }
    return {};
}

// The system's bits for the table's styles, by kind.
std::uint32_t StyleBitsOf(const DLG_CONTROL& control)
{
    std::uint32_t bits = 0;
    if (control.dwStyle & CS_TABSTOP) bits |= WS_TABSTOP;
    if (control.dwStyle & CS_DISABLED) bits |= WS_DISABLED;
    if (control.dwStyle & CS_READONLY) bits |= ES_READONLY;
    // CS_VSCROLL is not looked for: a list box drops WS_VSCROLL while its
    // lines fit and sets it again when they do not (the script has it).
    if (control.dwStyle & CS_NOSEL) bits |= LBS_NOSEL;
    if (control.dwStyle & CS_NO_INTEGRAL) bits |= LBS_NOINTEGRALHEIGHT;
    if (control.dwStyle & CS_CENTER_VERT) bits |= SS_CENTERIMAGE;
    if (control.dwStyle & CS_SMOOTH) bits |= PBS_SMOOTH;
    return bits;
}

std::uint32_t ButtonTypeOf(CONTROL_KIND kind)
{
    switch (kind) {
    case CTRL_DEFAULT_BUTTON: return BS_DEFPUSHBUTTON;
    case CTRL_AUTO_CHECK_BOX: return BS_AUTOCHECKBOX;
    case CTRL_GROUP_BOX: return BS_GROUPBOX;
    default: return BS_PUSHBUTTON;
    }
}

} // namespace

TEST_F(WindowTest, EveryControlStandsWhereTheTablePutsIt)
{
    Open();
    const DLG_TEMPLATE& table = PelorunDialogTemplate();
    int cx = table.cx, cy = table.cy, x0 = 0, y0 = 0;
    Win32MapDialogRect(m_hDlg, x0, y0, cx, cy);
    int clientCx = 0, clientCy = 0;
    Win32ClientSize(m_hDlg, clientCx, clientCy);
    EXPECT_EQ(clientCx, cx);
    EXPECT_EQ(clientCy, cy);
    ASSERT_EQ(Win32ChildCount(m_hDlg), static_cast<int>(table.controls.size()));
    for (size_t i = 0; i < table.controls.size(); ++i) {
        const DLG_CONTROL& want = table.controls[i];
        int nId = 0;
        const WIN32_CONTROL_INFO got = Win32ChildInfo(m_hDlg, static_cast<int>(i), &nId);
        SCOPED_TRACE("control " + std::to_string(i) + ", id " + std::to_string(want.nId));
        EXPECT_EQ(nId, want.nId);
        EXPECT_TRUE(got.strClass == ClassOf(want.kind)) << Utf8(got.strClass);
        int x = want.x, y = want.y, w = want.cx, h = want.cy;
        Win32MapDialogRect(m_hDlg, x, y, w, h);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}), (std::vector<int>{x, y, w, h}));
        const std::uint32_t bits = StyleBitsOf(want);
        EXPECT_EQ(got.dwStyle & bits, bits);
        EXPECT_EQ((got.dwExStyle & WS_EX_STATICEDGE) != 0, (want.dwStyle & CS_STATIC_EDGE) != 0);
        if (want.dwStyle & CS_STATIC_EDGE) {
            EXPECT_EQ(got.dwStyle & WS_BORDER, 0u) << "a sunken edge, no border";
        }
        EXPECT_EQ((got.dwStyle & WS_DISABLED) != 0, (want.dwStyle & CS_DISABLED) != 0);
        if (got.strClass == u"Button") {
            EXPECT_EQ(got.dwStyle & BS_TYPEMASK, ButtonTypeOf(want.kind));
        }
        if (want.nId != IDC_STATIC && *want.pszText) {
            EXPECT_EQ(Utf8(Win32GetItemText(m_hDlg, want.nId)), want.pszText);
        }
    }
}

TEST_F(WindowTest, CaptionAndFrameWithoutSystemMenu)
{
    Open();
    EXPECT_EQ(Utf8(Win32GetItemText(m_hDlg, 0)), "") << "no control 0";
    const std::uint32_t style = Win32WindowStyle(m_hDlg);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION), WS_POPUP | WS_CAPTION);
    EXPECT_EQ(style & WS_SYSMENU, 0u) << "no close, minimise or maximise box";
    EXPECT_NE(Win32WindowExStyle(m_hDlg) & WS_EX_APPWINDOW, 0u) << "shown in the task bar";
}

// The settings in the roaming application data, the record on this machine.
TEST(WindowSetup, TheUsersApplicationDataFolders)
{
    const CString appData = UserAppDataFolder();
    const char* pszLocal = std::getenv("LOCALAPPDATA");
    ASSERT_FALSE(appData.IsEmpty()) << "wine sets %APPDATA%";
    ASSERT_NE(pszLocal, nullptr) << "wine sets %LOCALAPPDATA%";
    const SETTINGS_LOCATION settings = UserSettingsLocation();
    const WINDOW_SETUP setup = UserWindowSetup(true);
    EXPECT_EQ(setup.settingsWritePath.ToUtf8(), appData.ToUtf8() + "\\Pelorun\\plr_bl.sav");
    EXPECT_EQ(setup.settingsReadPath, settings.strReadPath);
    EXPECT_EQ(setup.recordDir.ToUtf8(), std::string(pszLocal) + "\\Pelorun\\records");
    EXPECT_TRUE(setup.bRecordFailureInLog) << "a Windows program's standard error goes nowhere";
    EXPECT_TRUE(setup.bSimulated);
    EXPECT_FALSE(UserWindowSetup(false).bSimulated);
}

// The ways out with no job running, each ending the engine's threads.
struct WAY_OUT {
    const char* name;
    void (*take)(HDIALOG hDlg);
    int nResult;
    bool bExitState;
};

const WAY_OUT kWaysOut[] = {
    {"ExitButton", [](HDIALOG h) { Win32SendToDialog(h, WM_COMMAND, IDC_EXIT, 0); }, IDOK, true},
    {"EnterKey",
     [](HDIALOG h) {
         Win32SetFocus(h, IDC_LIST_LOG);
         Win32PressKey(h, IDC_LIST_LOG, VK_RETURN);
     },
     IDOK, true},
    {"EscapeKey", [](HDIALOG h) { Win32PressKey(h, IDC_LIST_LOG, VK_ESCAPE); }, IDCANCEL, false},
    {"CloseRequest", [](HDIALOG h) { Win32PostToDialog(h, WM_CLOSE, 0, 0); }, IDCANCEL, false},
};

class WayOutTest : public WindowTest, public ::testing::WithParamInterface<WAY_OUT> {};

TEST_P(WayOutTest, EndsTheWindowAndTheEngine)
{
    Open();
    ASSERT_TRUE(m_dlg->Core().Engine().IsSupervisorRunning());
    GetParam().take(m_hDlg);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }));
    EXPECT_EQ(m_dlg->Result(), GetParam().nResult);
    EXPECT_EQ(m_dlg->Core().Engine().State() == STATE_EXIT, GetParam().bExitState);
    EXPECT_FALSE(m_dlg->Core().Engine().IsSupervisorRunning());
    EXPECT_TRUE(m_boxes.empty()) << "no job writes: no question";
}

INSTANTIATE_TEST_SUITE_P(Window, WayOutTest, ::testing::ValuesIn(kWaysOut),
                         [](const auto& param) { return std::string(param.param.name); });

// The modal run, as pelorun.exe makes it: DialogBoxParamW until a way out.
class CModalWindow : public CPelorunDlg {
public:
    CModalWindow(WINDOW_SETUP setup, unsigned message, std::uintptr_t wParam)
        : CPelorunDlg(std::make_unique<CSerialPortEx>(), [] { return CString(); }, std::move(setup)),
          m_message(message),
          m_wParam(wParam)
    {
    }

protected:
    void OnInitDialog(HDIALOG hDlg) override
    {
        CPelorunDlg::OnInitDialog(hDlg);
        // Taken by the dialog's own loop once it runs.
        Win32PostToDialog(hDlg, m_message, m_wParam, 0);
    }

private:
    unsigned m_message;
    std::uintptr_t m_wParam;
};

TEST_F(WindowTest, TheModalRunEndsOnExitOrCloseAndEndsTheEngine)
{
    const struct {
        unsigned message;
        std::uintptr_t wParam;
        int nResult;
        bool bExitState;
    } cases[] = {{WM_COMMAND, IDC_EXIT, IDOK, true}, {WM_CLOSE, 0, IDCANCEL, false}};
    for (const auto& c : cases) {
        CModalWindow window(TestSetup(), c.message, c.wParam);
        EXPECT_EQ(window.DoModal(), c.nResult);
        EXPECT_FALSE(window.Core().Engine().IsSupervisorRunning());
        EXPECT_EQ(window.Core().Engine().State() == STATE_EXIT, c.bExitState);
    }
}

// The real file dialog: it offers the command's filter and, while the
// command's own box is empty, opens in the folder of the other box's file;
// the file chosen there is the one loaded.
TEST_F(WindowTest, TheFileDialogOffersTheFilterAndOpensBesideTheOtherFile)
{
    RememberFiles(true, false);
    Open();
    // Typed as an operator types it: the system's separators only.
    m_chosen = std::filesystem::path(m_dir.Path("h.JV")).make_preferred().string();
    Click(IDC_OPEN_HOST_FILE);
    ASSERT_EQ(m_fileDialogs.size(), 1u);
    EXPECT_EQ(m_fileDialogs[0].filter, "JV File(*.JV)");
    std::error_code error;
    EXPECT_TRUE(std::filesystem::equivalent(m_fileDialogs[0].folder, m_dir.Root(), error)) << m_fileDialogs[0].folder;
    const std::string chosen = Utf8(Win32GetItemText(m_hDlg, IDC_EDIT_HOST_FILE));
    EXPECT_TRUE(std::filesystem::equivalent(chosen, m_chosen, error)) << chosen;
    EXPECT_TRUE(m_dlg->Core().Engine().Files().m_bHostFileReady);
    EXPECT_TRUE(m_boxes.empty());
}

// A whole upgrade on the simulated device behind the COM port the fixture
// maps: the files restored into their boxes, both jobs ticked, the lines
// the Qt window logs, the bar at its end and a record of each job. Rows
// the log keeps are never written again (a mark set on the first survives
// the later lines), so the list repaints only what is new.
TEST_F(WindowTest, UpgradesBothPartsOfTheSimulatedDevice)
{
    const std::string com = TestPort(0);
    if (com.empty()) GTEST_SKIP() << "PELORUN_TEST_COMS names no port";
    ASSERT_NO_FATAL_FAILURE(OpenOnDevice(com, true, true));
    EXPECT_EQ(Utf8(Win32GetItemText(m_hDlg, IDC_EDIT_HOST_FILE)), m_dir.Path("h.JV"));
    EXPECT_EQ(Utf8(Win32ListText(m_hDlg, IDC_LIST_LOG, Win32ListCount(m_hDlg, IDC_LIST_LOG) - 1)),
              TEXT_HOST_CONNECTED);

    Choose(true, true);
    Click(IDC_START_UPGRADE);
    EXPECT_TRUE(m_dlg->Core().Engine().IsImageInUse()) << "the start is accepted";
    ASSERT_TRUE(PumpUntil([&] { return Lines(*m_dlg) == std::vector<std::string>{TEXT_REMOTE_STARTED}; }))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    constexpr std::intptr_t MARK = 0x5EA4C4;
    Win32SendToItem(m_hDlg, IDC_LIST_LOG, LB_SETITEMDATA, 0, MARK);
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto lines = Lines(*m_dlg);
            return !lines.empty() && (lines.back() == TEXT_HOST_SUCCEEDED || lines.size() >= 4);
        },
        UPGRADE_DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    const std::vector<std::string> expected{TEXT_REMOTE_STARTED, TEXT_REMOTE_SUCCEEDED, TEXT_HOST_STARTED,
                                            TEXT_HOST_SUCCEEDED};
    EXPECT_EQ(Lines(*m_dlg), expected);
    std::vector<std::string> shown;
    for (int i = 0; i < Win32ListCount(m_hDlg, IDC_LIST_LOG); ++i) {
        shown.push_back(Utf8(Win32ListText(m_hDlg, IDC_LIST_LOG, i)));
    }
    EXPECT_EQ(shown, expected) << "the list shows what the core keeps";
    EXPECT_EQ(Win32SendToItem(m_hDlg, IDC_LIST_LOG, LB_GETITEMDATA, 0, 0), MARK);
    EXPECT_EQ(Win32GetProgressPos(m_hDlg, IDC_PROGRESS), 100);
    EXPECT_EQ(RecordLineCount(m_dir.Path("records")), 2u) << "a line per job";
    EXPECT_TRUE(m_boxes.empty());
}

// Leaving while a job writes blocks asks first, and staying is the default:
// Escape answered with Enter leaves the job running; the close box answered
// Yes ends the window and the engine. A logoff meanwhile is asked to wait,
// with no box of ours.
TEST_F(WindowTest, LeavingAJobThatWritesAsksFirst)
{
    const std::string com = TestPort(1);
    if (com.empty()) GTEST_SKIP() << "PELORUN_TEST_COMS names no second port";
    ASSERT_NO_FATAL_FAILURE(OpenOnDevice(com, false, true));
    Choose(false, true);
    Click(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->Core().IsWriting() && m_dlg->Core().ProgressPos() > 0; }))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));

    Win32PressKey(m_hDlg, IDC_LIST_LOG, VK_ESCAPE);
    ASSERT_TRUE(PumpUntil([&] { return m_boxes.size() == 1; }));
    EXPECT_EQ(m_boxes[0].text, TEXT_CONFIRM_LEAVE);
    EXPECT_TRUE(m_boxes[0].bYesNo);
    EXPECT_FALSE(m_dlg->HasEnded());
    EXPECT_TRUE(m_dlg->Core().Engine().IsSupervisorRunning());
    const int nAsked = Win32GetProgressPos(m_hDlg, IDC_PROGRESS);
    EXPECT_TRUE(PumpUntil([&] { return Win32GetProgressPos(m_hDlg, IDC_PROGRESS) > nAsked; }))
        << "the job goes on";
    ASSERT_TRUE(m_dlg->Core().IsWriting());
    EXPECT_EQ(Win32SendToDialog(m_hDlg, WM_QUERYENDSESSION, 0, 0), 0) << "the logoff waits for the job";
    EXPECT_EQ(m_boxes.size(), 1u);

    m_nAnswer = IDYES;
    Win32PostToDialog(m_hDlg, WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }));
    EXPECT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_dlg->Result(), IDCANCEL);
    EXPECT_FALSE(m_dlg->Core().Engine().IsSupervisorRunning());
}

// Outside a job a logoff or shutdown is let through, and its end ends the
// engine's threads at once: the process goes without a WM_DESTROY.
TEST_F(WindowTest, ALogoffOutsideAJobGoesThroughAndEndsTheEngine)
{
    Open();
    ASSERT_TRUE(m_dlg->Core().Engine().IsSupervisorRunning());
    EXPECT_NE(Win32SendToDialog(m_hDlg, WM_QUERYENDSESSION, 0, 0), 0);
    Win32SendToDialog(m_hDlg, WM_ENDSESSION, 1, 0);
    EXPECT_TRUE(m_dlg->Core().HasEnded());
    EXPECT_FALSE(m_dlg->Core().Engine().IsSupervisorRunning());
    EXPECT_TRUE(m_boxes.empty());
}
