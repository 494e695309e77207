// Serial line figures:
//  1. turnaround through the port and the simulated device on a pty: from a
//     one-byte answer leaving the device to the first byte of the next
//     1,542-byte request reaching it, over 1,000 rounds (goal: median
//     under 200 µs). Measured at the device, so the span also holds the
//     pty's transit both ways and the device's own wake-up: an upper bound
//     on the tool's share;
//  2. the CPU and wall time of one FindAdapterPort call on this machine's
//     /sys and on desktop-like fake trees (goal: under 50 us, so that the
//     50 ms cycle costs under 0.1% of a core).
#include "bench/BenchTools.h"
#include "serial/PortList.h"
#include "serial/PortWatch.h"
#include "serial/SerialPortEx.h"
#include "devsim/DeviceSim.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr int ROUNDS = 1000;
constexpr int FIND_CALLS = 400;
constexpr int REPEATS = 5;
namespace fs = std::filesystem;

double Percentile(std::vector<long long> values, double p)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return static_cast<double>(values[at]);
}

void BuildHostFrame(BYTE (&frame)[SIM_HOST_FRAME_LEN], DWORD address)
{
    frame[0] = SIM_CMD_WRITE_HOST;
    frame[1] = static_cast<BYTE>(address);
    frame[2] = static_cast<BYTE>(address >> 8);
    frame[3] = static_cast<BYTE>(address >> 16);
    for (int i = 4; i < SIM_HOST_FRAME_LEN - 2; ++i) frame[i] = static_cast<BYTE>(i * 7);
    unsigned sum = 0;
    for (int i = 0; i < SIM_HOST_FRAME_LEN - 2; ++i) sum += frame[i];
    frame[SIM_HOST_FRAME_LEN - 2] = static_cast<BYTE>(sum);
    frame[SIM_HOST_FRAME_LEN - 1] = static_cast<BYTE>(sum >> 8);
}

bool MeasureTurnaround()
{
    CDeviceSim sim;
    if (!sim.Start()) {
        std::printf("turnaround: could not make a pty\n");
        return false;
    }
    CMessageQueue queue;
    CSerialPortEx port;
    port.SetDeviceAnswersAtOnce(TRUE);  // this device answers at once
    if (!port.OpenPort(&queue, CString(sim.PortPath()), 56000, 'N', 8, 1, EV_RXCHAR) || !port.StartReader()) {
        std::printf("turnaround: could not open %s\n", sim.PortPath().c_str());
        return false;
    }
    BYTE frame[SIM_HOST_FRAME_LEN];
    for (int round = 0; round <= ROUNDS; ++round) {
        BuildHostFrame(frame, 0x3000 + 1024u * static_cast<DWORD>(round % 64));
        port.SendRequest(frame, SIM_HOST_FRAME_LEN, 1);
        // As the engine does: the last reply is handed back once the next request is out.
        if (round > 0) port.ReplyTaken();
        MSG msg;
        if (!queue.GetMessage(msg, 5000) || msg.message != WM_SERIAL_RECEIVED || port.Reply()[0] != SIM_REPLY_ACK) {
            std::printf("turnaround: no answer in round %d\n", round);
            return false;
        }
    }
    sim.WaitForFrames(ROUNDS + 1, 5000);  // the device records a frame just after answering it
    const std::vector<SIM_FRAME> frames = sim.Frames();
    std::vector<long long> spans;
    for (size_t i = 0; i + 1 < frames.size(); ++i) spans.push_back(frames[i + 1].llFirstByteUs - frames[i].llAnsweredUs);
    std::printf("turnaround answer -> next 1542-byte request, %zu rounds: median %.0f us, p99 %.0f us, max %.0f us "
                "(goal: median < 200 us)\n",
                spans.size(), Percentile(spans, 0.5), Percentile(spans, 0.99), Percentile(spans, 1.0));
    return true;
}

// A sysfs tree shaped like a desktop's: 64 virtual consoles, console, ptmx
// and tty without a device, 32 on-board ports ttyS0..31 with device links,
// and a few USB ttys (a CDC modem, another maker's serial cable and, when
// asked, the adapter).
class CDesktopSysfs {
public:
    // keepAt: build the tree there and leave it (the idle benchmark of the
    // front ends searches it); otherwise in a folder removed afterwards.
    explicit CDesktopSysfs(bool bWithAdapter, const std::string& keepAt = {})
    {
        if (keepAt.empty() && !m_dir.Ok()) return;
        m_root = keepAt.empty() ? fs::path(m_dir.Path("sys")) : fs::path(keepAt);
        fs::create_directories(m_root / "class/tty");
        for (int i = 0; i < 64; ++i) AddVirtual("tty" + std::to_string(i));
        for (const char* name : {"tty", "console", "ptmx"}) AddVirtual(name);
        for (int i = 0; i < 32; ++i) AddBoard("ttyS" + std::to_string(i));
        AddUsb("ttyACM0", "8087", "cdc_acm");
        AddUsb("ttyUSB0", "0403", "ftdi_sio");
        if (bWithAdapter) AddUsb("ttyUSB1", ADAPTER_USB_VENDOR, ADAPTER_DRIVER);
    }
    std::string Root() const { return m_root.string(); }
    int Entries() const { return m_nEntries; }

private:
    void AddVirtual(const std::string& name) { Link(name, m_root / "devices/virtual/tty" / name); }
    void AddBoard(const std::string& name)
    {
        const fs::path tty = m_root / "devices/platform/serial8250/tty" / name;
        fs::create_directories(tty);
        fs::create_directory_symlink("../../../serial8250", tty / "device");
        Link(name, tty);
    }
    void AddUsb(const std::string& name, const std::string& vendor, const std::string& driver)
    {
        const fs::path usbDevice = m_root / "devices/pci0000:00/0000:00:14.0/usb1" / ("1-" + std::to_string(++m_nUsb));
        const fs::path interface = usbDevice / (usbDevice.filename().string() + ":1.0");
        const fs::path port = interface / name;
        const fs::path tty = port / "tty" / name;
        fs::create_directories(tty);
        std::ofstream(usbDevice / "idVendor") << vendor << "\n";
        std::ofstream(usbDevice / "idProduct") << "2303\n";
        fs::create_directories(m_root / "bus/usb/drivers" / driver);
        fs::create_directories(m_root / "bus/usb-serial/drivers" / driver);
        fs::create_directory_symlink(m_root / "bus/usb/drivers" / driver, interface / "driver");
        fs::create_directory_symlink(m_root / "bus/usb-serial/drivers" / driver, port / "driver");
        fs::create_directory_symlink("../../../" + name, tty / "device");
        Link(name, tty);
    }
    void Link(const std::string& name, const fs::path& target)
    {
        fs::create_directories(target);
        fs::create_directory_symlink(fs::relative(target, m_root / "class/tty"), m_root / "class/tty" / name);
        ++m_nEntries;
    }

    bench::CTempDir m_dir;
    fs::path m_root;
    int m_nUsb = 0;
    int m_nEntries = 0;
};

// CPU and wall time of one call, as medians of REPEATS batches of calls.
void MeasureFindAdapterPort(const std::string& root, const char* what)
{
    SSerInfoList list;
    int nPorts = -1;
    try {
        ListSerialPorts(list, root);
        nPorts = list.GetSize();
    } catch (const CString&) {
    }
    int nUsb = 0;
    for (int i = 0; i < list.GetSize(); ++i) nUsb += list[i].bOnUsb ? 1 : 0;
    const CString found = FindAdapterPort(root);
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < REPEATS; ++r) {
        const double cpu0 = bench::ThreadCpuUs();
        const auto wall0 = bench::Clock::now();
        for (int i = 0; i < FIND_CALLS; ++i) (void)FindAdapterPort(root);
        cpu.push_back((bench::ThreadCpuUs() - cpu0) / FIND_CALLS);
        wall.push_back(bench::Us(bench::Clock::now() - wall0) / FIND_CALLS);
    }
    std::printf("  %-58s %3d ports (%d USB), adapter %-13s CPU %7.1f us, wall %7.1f us per call "
                "(goal < 50 us)\n",
                what, nPorts, nUsb, found.IsEmpty() ? "none" : found.ToUtf8().c_str(), bench::Median(cpu),
                bench::Median(wall));
}

// The supervisor's per-cycle call: the watch on the device folder, with
// nothing changed between calls (the idle case), on the same tree.
void MeasureWatchedCycle(const std::string& root, const char* what)
{
    CAdapterPortWatch watch(root, "/dev");
    const CString found = watch.FindAdapterPort();
    std::vector<double> cpu;
    std::vector<double> wall;
    for (int r = 0; r < REPEATS; ++r) {
        const double cpu0 = bench::ThreadCpuUs();
        const auto wall0 = bench::Clock::now();
        for (int i = 0; i < FIND_CALLS; ++i) (void)watch.FindAdapterPort();
        cpu.push_back((bench::ThreadCpuUs() - cpu0) / FIND_CALLS);
        wall.push_back(bench::Us(bench::Clock::now() - wall0) / FIND_CALLS);
    }
    std::printf("  %-58s adapter %-13s CPU %7.1f us, wall %7.1f us per cycle, %lu full reads "
                "(goal < 50 us)\n",
                what, found.IsEmpty() ? "none" : found.ToUtf8().c_str(), bench::Median(cpu), bench::Median(wall),
                watch.ScanCount());
}

void MeasureDiscovery()
{
    std::printf("one FindAdapterPort call, medians of %d batches of %d calls\n", REPEATS, FIND_CALLS);
    size_t nSysTtys = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/sys/class/tty", ec); !ec && it != fs::directory_iterator(); ++it) ++nSysTtys;
    MeasureFindAdapterPort("/sys", ("this machine's /sys (" + std::to_string(nSysTtys) + " ttys)").c_str());
    const CDesktopSysfs absent(false);
    MeasureFindAdapterPort(absent.Root(), ("desktop-like fake tree, no adapter (" + std::to_string(absent.Entries()) +
                                           " ttys)").c_str());
    const CDesktopSysfs present(true);
    MeasureFindAdapterPort(present.Root(), ("desktop-like fake tree with the adapter (" +
                                            std::to_string(present.Entries()) + " ttys)").c_str());
    std::printf("the supervisor's cycle through the watch on /dev (CAdapterPortWatch), nothing plugged or unplugged\n");
    MeasureWatchedCycle("/sys", "this machine's /sys");
    MeasureWatchedCycle(present.Root(), "desktop-like fake tree with the adapter");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--desktop-tree") {
        const CDesktopSysfs tree(false, argv[2]);
        std::printf("%d ttys, no adapter\n", tree.Entries());
        return 0;
    }
    std::printf("bench_serial %s\n", bench::MachineLine().c_str());
    MeasureTurnaround();
    MeasureDiscovery();
    return 0;
}
