// The native Windows window on wine's display-less driver: the dialog as
// the table lays it out, the commands, the ways out, the settings file,
// a whole upgrade against the simulated device on a COM port
// (PELORUN_TEST_COMS, mapped by a fixture onto pelorun-sim's pseudo-terminals),
// and jobs cut off on a recording line.
#include "dialog/AppTexts.h"
#include "dialog/DialogTemplate.h"
#include "dialog/Resource.h"
#include "dialog/Settings.h"
#include "engine/EngineTexts.h"
#include "platform/CFile.h"
#include "samples/SampleFiles.h"
#include "serial/SerialPortEx.h"
#include "tests/engine/EngineTestUtil.h"
#include "tests/engine/RecordingLink.h"
#include "win/PelorunDlg.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr unsigned WM_CLOSE = 0x0010;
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

std::string Utf8(const CString& text)
{
    return text.ToUtf8();
}

std::vector<std::string> Lines(const CPelorunDlg& dlg)
{
    std::vector<std::string> lines;
    for (const CString& line : dlg.LogLines()) lines.push_back(Utf8(line));
    return lines;
}

class CTempFolder {
public:
    CTempFolder()
    {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = std::filesystem::temp_directory_path() / ("pelorun-win-" + std::to_string(stamp));
        std::filesystem::create_directories(m_path);
    }
    ~CTempFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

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

std::vector<BYTE> FileBytes(const std::string& path)
{
    std::vector<BYTE> bytes;
    CFile file;
    if (!file.Open(CString::FromUtf8(path), CFile::modeRead | CFile::typeBinary)) return bytes;
    BYTE buffer[4096];
    for (UINT n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    return bytes;
}

// A window with its own settings files and no adapter unless a port is given.
class WindowTest : public ::testing::Test {
protected:
    void Open(const CString& port = CString())
    {
        m_settings.strReadPath = CString::FromUtf8(m_dir.Path("read\\plr_bl.sav"));
        m_settings.strWritePath = CString::FromUtf8(m_dir.Path("write\\plr_bl.sav"));
        OpenWith(port);
    }

    void OpenWith(const CString& port)
    {
        OpenWithFinder([port] { return port; });
    }

    void OpenWithFinder(std::function<CString()> finder,
                        std::unique_ptr<CSerialLink> pPort = std::make_unique<CSerialPortEx>())
    {
        m_previousSink = SetMessageBoxSink([this](const CString& text, UINT) {
            m_boxes.push_back(Utf8(text));
            return IDOK;
        });
        m_dlg = std::make_unique<CPelorunDlg>(std::move(pPort), std::move(finder), m_settings);
        ENGINE_TIMING timing = m_dlg->Timing();
        timing.nFinishPauseMs = 50;
        m_dlg->SetTiming(timing);
        m_dlg->m_nExitPauseMs = 10;
        m_dlg->m_chooseFile = [this](const char* pszFilter, const CString&, CString& path) {
            m_filters.push_back(pszFilter);
            if (m_chosen.empty()) return false;
            path = CString::FromUtf8(m_chosen);
            return true;
        };
        ASSERT_TRUE(m_dlg->Create());
        m_hDlg = m_dlg->GetSafeHwnd();
    }

    void TearDown() override
    {
        m_dlg.reset();
        SetMessageBoxSink(m_previousSink);
    }

    bool PumpUntil(const std::function<bool()>& done, int nTimeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Win32PumpDialog(m_hDlg, 20);
        }
        return true;
    }

    void Click(int nId)
    {
        Win32SendToDialog(m_hDlg, WM_COMMAND, static_cast<std::uintptr_t>(nId), 0);
    }

    CTempFolder m_dir;
    SETTINGS_LOCATION m_settings;
    std::unique_ptr<CPelorunDlg> m_dlg;
    HDIALOG m_hDlg = nullptr;
    MessageBoxSink m_previousSink;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_filters;
    std::string m_chosen;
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
        EXPECT_TRUE(got.strClass == ClassOf(want.kind)) << CString(got.strClass).ToUtf8();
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
            EXPECT_EQ(Utf8(CString(Win32GetItemText(m_hDlg, want.nId))), want.pszText);
        }
    }
}

TEST_F(WindowTest, CaptionAndFrameWithoutSystemMenu)
{
    Open();
    EXPECT_EQ(Utf8(CString(Win32GetItemText(m_hDlg, 0))), "") << "no control 0";
    const std::uint32_t style = Win32WindowStyle(m_hDlg);
    EXPECT_EQ(style & (WS_POPUP | WS_CAPTION), WS_POPUP | WS_CAPTION);
    EXPECT_EQ(style & WS_SYSMENU, 0u) << "no close, minimise or maximise box";
    EXPECT_NE(Win32WindowExStyle(m_hDlg) & WS_EX_APPWINDOW, 0u) << "shown in the task bar";
}

TEST_F(WindowTest, StartsWithTheDefaultOptionsAndAnEmptyBar)
{
    Open();
    EXPECT_TRUE(Win32IsChecked(m_hDlg, IDC_CHECK_UPGRADE_REMOTE));
    EXPECT_FALSE(Win32IsChecked(m_hDlg, IDC_CHECK_UPGRADE_HOST));
    EXPECT_TRUE(Win32IsChecked(m_hDlg, IDC_CHECK_VERIFY));
    EXPECT_FALSE(Win32IsEnabled(m_hDlg, IDC_CHECK_VERIFY));
    EXPECT_EQ(m_dlg->ProgressPos(), 0);
    EXPECT_TRUE(m_dlg->IsSupervisorRunning());
}

// Each refusal of the start command, from the window's own button.
struct REFUSAL_CASE {
    const char* name;
    bool bRemote, bHost;
    bool bRemoteFile, bHostFile;
    const char* pszText;
};

class StartRefusalTest : public WindowTest, public ::testing::WithParamInterface<REFUSAL_CASE> {};

TEST_P(StartRefusalTest, LogsItsTextAsTheOnlyLineAndSavesTheSettings)
{
    const REFUSAL_CASE& c = GetParam();
    Open();
    const std::string remote = m_dir.Path("r.dat");
    const std::string host = m_dir.Path("h.JV");
    ASSERT_TRUE(WriteSampleRemoteFile(remote));
    ASSERT_TRUE(WriteSampleHostFile(host));
    if (c.bRemoteFile) {
        m_chosen = remote;
        Click(IDC_OPEN_REMOTE_FILE);
    }
    if (c.bHostFile) {
        m_chosen = host;
        Click(IDC_OPEN_HOST_FILE);
    }
    Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_REMOTE, c.bRemote);
    Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_HOST, c.bHost);
    Click(IDC_START_UPGRADE);
    EXPECT_EQ(Lines(*m_dlg), std::vector<std::string>{c.pszText});
    EXPECT_FALSE(m_dlg->IsImageInUse()) << "no start accepted";
    const std::vector<BYTE> saved = FileBytes(m_settings.strWritePath.ToUtf8());
    EXPECT_EQ(saved, EncodeSettings({CString::FromUtf8(c.bRemoteFile ? remote : ""),
                                     CString::FromUtf8(c.bHostFile ? host : "")}));
}

const REFUSAL_CASE kRefusals[] = {
    {"NoRemoteFile", true, true, false, true, TEXT_SELECT_REMOTE_FILE},
    {"NoHostFile", false, true, true, false, TEXT_SELECT_HOST_FILE},
    {"NotConnected", true, true, true, true, TEXT_CONNECT_HOST_FIRST},
};

INSTANTIATE_TEST_SUITE_P(Window, StartRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(WindowTest, FileCommandsLoadOrReportWithTheirFilters)
{
    Open();
    const std::string remote = m_dir.Path("r.dat");
    ASSERT_TRUE(WriteSampleRemoteFile(remote));
    const std::string broken = m_dir.Path("broken.JV");
    ASSERT_TRUE(WriteTextFile(broken, "not hex\n"));

    Click(IDC_OPEN_REMOTE_FILE);   // cancelled
    EXPECT_TRUE(Lines(*m_dlg).empty());
    m_chosen = remote;
    Click(IDC_OPEN_REMOTE_FILE);
    m_chosen = broken;
    Click(IDC_OPEN_HOST_FILE);

    EXPECT_EQ(m_filters, (std::vector<std::string>{FILTER_REMOTE_FILE, FILTER_REMOTE_FILE, FILTER_HOST_FILE}));
    EXPECT_EQ(Utf8(CString(Win32GetItemText(m_hDlg, IDC_EDIT_REMOTE_FILE))), remote);
    EXPECT_EQ(Utf8(CString(Win32GetItemText(m_hDlg, IDC_EDIT_HOST_FILE))), broken) << "the path stays in the box";
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes.back(), TEXT_HOST_FILE_FAILED);
    const std::vector<std::string> lines = Lines(*m_dlg);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], TEXT_REMOTE_FILE_READY);
    EXPECT_EQ(lines[1], TEXT_HOST_FILE_FAILED);
    EXPECT_TRUE(m_dlg->Files().m_bRemoteFileReady);
    EXPECT_FALSE(m_dlg->Files().m_bHostFileReady);

    Click(IDC_CLEAR_LOG);
    EXPECT_TRUE(Lines(*m_dlg).empty());
}

TEST_F(WindowTest, RestoresThePathsFromTheFileItReads)
{
    const std::string remote = m_dir.Path("r.dat");
    ASSERT_TRUE(WriteSampleRemoteFile(remote));
    m_settings.strReadPath = CString::FromUtf8(m_dir.Path("old.sav"));
    m_settings.strWritePath = CString::FromUtf8(m_dir.Path("new\\plr_bl.sav"));
    ASSERT_TRUE(WriteSettingsFile(m_settings.strReadPath,
                                  {CString::FromUtf8(remote), CString::FromUtf8(m_dir.Path("gone.JV"))}));
    OpenWith(CString());
    EXPECT_EQ(Utf8(CString(Win32GetItemText(m_hDlg, IDC_EDIT_REMOTE_FILE))), remote);
    EXPECT_EQ(Utf8(CString(Win32GetItemText(m_hDlg, IDC_EDIT_HOST_FILE))), "") << "a file that no longer loads";
    EXPECT_TRUE(m_dlg->Files().m_bRemoteFileReady);
    // The restore's lines, unless the supervisor's search has already replaced them.
    const std::vector<std::string> lines = Lines(*m_dlg);
    if (lines.size() == 2) {
        EXPECT_EQ(lines[0], TEXT_REMOTE_FILE_READY);
        EXPECT_EQ(lines[1], TEXT_HOST_FILE_FAILED);
    }
    EXPECT_TRUE(m_boxes.empty()) << "the restore shows no box of its own";

    Click(IDC_START_UPGRADE);
    EXPECT_EQ(FileBytes(m_settings.strWritePath.ToUtf8()), EncodeSettings({CString::FromUtf8(remote), CString()}))
        << "written where it now lives";
}

TEST(WindowSettingsLocation, TheUsersApplicationDataFolder)
{
    const SETTINGS_LOCATION location = UserSettingsLocation();
    const CString appData = UserAppDataFolder();
    ASSERT_FALSE(appData.IsEmpty()) << "wine sets %APPDATA%";
    EXPECT_EQ(location.strWritePath.ToUtf8(), appData.ToUtf8() + "\\Pelorun\\plr_bl.sav");
}

// The ways out, each ending the supervisor with the window.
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

TEST_P(WayOutTest, EndsTheWindowAndTheSupervisor)
{
    Open();
    GetParam().take(m_hDlg);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->HasEnded(); }, DEADLINE_MS));
    EXPECT_EQ(m_dlg->Result(), GetParam().nResult);
    EXPECT_EQ(m_dlg->State() == STATE_EXIT, GetParam().bExitState);
    EXPECT_FALSE(m_dlg->IsSupervisorRunning());
}

INSTANTIATE_TEST_SUITE_P(Window, WayOutTest, ::testing::ValuesIn(kWaysOut),
                         [](const auto& param) { return std::string(param.param.name); });

// A whole upgrade on the simulated device behind the COM port the fixture maps.
TEST_F(WindowTest, UpgradesBothPartsOfTheSimulatedDevice)
{
    const std::string com = TestPort(0);
    if (com.empty()) GTEST_SKIP() << "PELORUN_TEST_COMS names no port";
    const char* pszCom = com.c_str();
    const std::string remote = m_dir.Path("r.dat");
    const std::string host = m_dir.Path("h.JV");
    ASSERT_TRUE(WriteSampleRemoteFile(remote));
    ASSERT_TRUE(WriteSampleHostFile(host));
    m_settings.strReadPath = CString::FromUtf8(m_dir.Path("plr_bl.sav"));
    m_settings.strWritePath = m_settings.strReadPath;
    ASSERT_TRUE(WriteSettingsFile(m_settings.strReadPath, {CString::FromUtf8(remote), CString::FromUtf8(host)}));
    OpenWith(CString::FromUtf8(pszCom));
    ASSERT_TRUE(m_dlg->Files().m_bRemoteFileReady);
    ASSERT_TRUE(m_dlg->Files().m_bHostFileReady);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->IsHostConnected() && m_dlg->State() == STATE_PROBE; }, DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    EXPECT_EQ(Lines(*m_dlg).back(), TEXT_HOST_CONNECTED);

    Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_HOST, true);
    Click(IDC_START_UPGRADE);
    EXPECT_TRUE(m_dlg->IsImageInUse()) << "the start is accepted";
    ASSERT_TRUE(PumpUntil(
        [&] {
            const auto lines = Lines(*m_dlg);
            return !lines.empty() && (lines.back() == TEXT_HOST_SUCCEEDED || lines.size() >= 4);
        },
        UPGRADE_DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    EXPECT_EQ(Lines(*m_dlg), (std::vector<std::string>{TEXT_REMOTE_STARTED, TEXT_REMOTE_SUCCEEDED,
                                                       TEXT_HOST_STARTED, TEXT_HOST_SUCCEEDED}));
    EXPECT_EQ(m_dlg->ProgressPos(), 100);
    EXPECT_TRUE(m_boxes.empty());
}

// The adapter unplugged halfway through a job: the search empties the log,
// but the cut-off job stays in view below it and the bar goes back to 0.
TEST_F(WindowTest, AJobCutOffByTheAdapterStaysInViewBelowTheSearch)
{
    const std::string com = TestPort(1);
    if (com.empty()) GTEST_SKIP() << "PELORUN_TEST_COMS names no second port";
    const char* pszCom = com.c_str();
    const std::string host = m_dir.Path("h.JV");
    ASSERT_TRUE(WriteSampleHostFile(host));
    m_settings.strReadPath = CString::FromUtf8(m_dir.Path("plr_bl.sav"));
    m_settings.strWritePath = m_settings.strReadPath;
    ASSERT_TRUE(WriteSettingsFile(m_settings.strReadPath, {CString(), CString::FromUtf8(host)}));
    auto pPlugged = std::make_shared<std::atomic<bool>>(true);
    OpenWithFinder([pPlugged, port = CString::FromUtf8(pszCom)] { return *pPlugged ? port : CString(); });
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->IsHostConnected() && m_dlg->State() == STATE_PROBE; }, DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));

    Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_REMOTE, false);
    Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_HOST, true);
    Click(IDC_START_UPGRADE);
    ASSERT_TRUE(PumpUntil([&] { return m_dlg->State() == STATE_WRITE && m_dlg->ProgressPos() > 0; }, DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    *pPlugged = false;
    const std::vector<std::string> expected{TEXT_SEARCHING_PORT, TEXT_HOST_DISCONNECTED};
    EXPECT_TRUE(PumpUntil([&] { return Lines(*m_dlg) == expected; }, DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    EXPECT_EQ(m_dlg->ProgressPos(), 0);

    // The operator's clear forgets it: the next search shows only its own line.
    Click(IDC_CLEAR_LOG);
    EXPECT_TRUE(PumpUntil([&] { return Lines(*m_dlg) == std::vector<std::string>{TEXT_SEARCHING_PORT}; }, DEADLINE_MS))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
}

// While nothing is found the search would empty the log and write the same
// line every cycle; the list is left as it is instead (a mark set on its
// line survives the cycles), so an idle window repaints nothing.
TEST_F(WindowTest, TheSameSearchLineIsNotWrittenAgain)
{
    m_settings.strReadPath = CString::FromUtf8(m_dir.Path("read\\plr_bl.sav"));
    m_settings.strWritePath = CString::FromUtf8(m_dir.Path("write\\plr_bl.sav"));
    auto pCycles = std::make_shared<std::atomic<int>>(0);
    OpenWithFinder([pCycles] {
        ++*pCycles;
        return CString();
    });
    ASSERT_TRUE(PumpUntil([&] { return Lines(*m_dlg) == std::vector<std::string>{TEXT_SEARCHING_PORT}; }, DEADLINE_MS));
    constexpr std::intptr_t MARK = 0x5EA4C4;
    Win32SendToItem(m_hDlg, IDC_LIST_LOG, LB_SETITEMDATA, 0, MARK);
    const int nFrom = *pCycles;
    ASSERT_TRUE(PumpUntil([&] { return *pCycles >= nFrom + 5; }, DEADLINE_MS));
    Win32PumpDialog(m_hDlg, 20);
    EXPECT_EQ(Lines(*m_dlg), std::vector<std::string>{TEXT_SEARCHING_PORT});
    EXPECT_EQ(Win32SendToItem(m_hDlg, IDC_LIST_LOG, LB_GETITEMDATA, 0, 0), MARK);
}

// A device of the test's own behind a recording line: a host job that takes
// its first blocks and then falls silent, cut off in the ways the Qt
// window's tests cut it off too.
class CutOffJobTest : public WindowTest {
protected:
    static constexpr int BLOCKS_ANSWERED = 20;

    void SetUp() override
    {
        const std::string host = m_dir.Path("h.JV");
        ASSERT_TRUE(WriteSampleHostFile(host));
        m_settings.strReadPath = CString::FromUtf8(m_dir.Path("plr_bl.sav"));
        m_settings.strWritePath = m_settings.strReadPath;
        ASSERT_TRUE(WriteSettingsFile(m_settings.strReadPath, {CString(), CString::FromUtf8(host)}));
        auto pLink = std::make_unique<CRecordingLink>();
        m_pLink = pLink.get();
        m_pLink->SetResponder([this](const BYTES& request) { return Answer(request); });
        OpenWithFinder([this] { return m_bAdapterPresent ? CString("COM3") : CString(); }, std::move(pLink));
        ASSERT_TRUE(PumpReplies([&] { return m_dlg->IsHostConnected() && m_dlg->State() == STATE_PROBE; }));
    }

    BYTES Answer(const BYTES& request)
    {
        switch (request[0]) {
        case CMD_PROBE: return {REPLY_READY};
        case CMD_IDENTIFY: return IDENTIFY_OK;
        case CMD_READ: return ShortFrameReadReply();
        case CMD_WRITE_HOST: return ++m_nBlocks <= BLOCKS_ANSWERED ? BYTES{REPLY_ACK} : BYTES{};
        default: return {};
        }
    }

    // Hands the device's answers to the window as its reader would.
    bool PumpReplies(const std::function<bool()>& done)
    {
        return PumpUntil(
            [&] {
                BYTES reply;
                while (m_pLink->TakePending(reply)) m_dlg->OnSerialReceived(m_pLink->Fill(reply), 1);
                return done();
            },
            DEADLINE_MS);
    }

    void RunHostJobPartWay()
    {
        Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_REMOTE, false);
        Win32SetCheck(m_hDlg, IDC_CHECK_UPGRADE_HOST, true);
        Click(IDC_START_UPGRADE);
        ASSERT_TRUE(PumpReplies([&] { return m_nBlocks > BLOCKS_ANSWERED && m_dlg->ProgressPos() > 0; }))
            << "log: " << ::testing::PrintToString(Lines(*m_dlg));
        ASSERT_EQ(m_dlg->State(), STATE_WRITE);
    }

    void LoseLink() { m_pLink->Owner()->PostMessage(WM_SERIAL_CLOSED, 0, 0); }

    bool LogBecomes(const std::vector<std::string>& expected)
    {
        return PumpReplies([&] { return Lines(*m_dlg) == expected; });
    }

    CRecordingLink* m_pLink = nullptr;
    std::atomic<bool> m_bAdapterPresent{true};
    std::atomic<int> m_nBlocks{0};
};

TEST_F(CutOffJobTest, ALostLinkStaysBelowTheSearchAndTheBarGoesBack)
{
    RunHostJobPartWay();
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST, TEXT_HOST_DISCONNECTED}))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    EXPECT_EQ(m_dlg->ProgressPos(), 0);
}

TEST_F(CutOffJobTest, AReplyWithNoLinkEndsTheJobAndTheFailureStays)
{
    RunHostJobPartWay();
    m_bAdapterPresent = false;
    // The search state comes first; the reply lands before the window has
    // served the search's call to empty the log.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(DEADLINE_MS);
    while (m_dlg->State() != STATE_FIND_PORT && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_dlg->State(), STATE_FIND_PORT);
    m_dlg->OnSerialReceived(m_pLink->Fill({REPLY_ACK}), 1);
    EXPECT_FALSE(m_dlg->IsJobChosen(JOB_HOST)) << "the reply ends the job";
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_HOST_DISCONNECTED}))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    EXPECT_EQ(m_dlg->ProgressPos(), 0);
}

// No job cut off: the search shows just what it always showed.
TEST_F(CutOffJobTest, ALostLinkWithNoJobShowsOnlyTheSearch)
{
    LoseLink();
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT, TEXT_SEARCHING_HOST}))
        << "log: " << ::testing::PrintToString(Lines(*m_dlg));
    m_bAdapterPresent = false;
    EXPECT_TRUE(LogBecomes({TEXT_SEARCHING_PORT})) << "log: " << ::testing::PrintToString(Lines(*m_dlg));
}

// The modal run, as pelorun.exe makes it: DialogBoxParamW until a way out.
class CModalWindow : public CPelorunDlg {
public:
    CModalWindow(const SETTINGS_LOCATION& settings, unsigned message, std::uintptr_t wParam)
        : CPelorunDlg(std::make_unique<CSerialPortEx>(), [] { return CString(); }, settings),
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

TEST(ModalWindow, RunsUntilExitOrCloseAndEndsTheSupervisor)
{
    CTempFolder dir;
    SETTINGS_LOCATION settings;
    settings.strReadPath = CString::FromUtf8(dir.Path("plr_bl.sav"));
    settings.strWritePath = settings.strReadPath;
    const struct {
        unsigned message;
        std::uintptr_t wParam;
        int nResult;
        bool bExitState;
    } cases[] = {{WM_COMMAND, IDC_EXIT, IDOK, true}, {WM_CLOSE, 0, IDCANCEL, false}};
    for (const auto& c : cases) {
        CModalWindow window(settings, c.message, c.wParam);
        EXPECT_EQ(window.DoModal(), c.nResult);
        EXPECT_FALSE(window.IsSupervisorRunning());
        EXPECT_EQ(window.State() == STATE_EXIT, c.bExitState);
    }
}
