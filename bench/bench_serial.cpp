// Serial line figures:
//  1. turnaround through the port and the simulated device on a pty: from a
//     one-byte answer leaving the device to the first byte of the next
//     1,542-byte request reaching it, over 1,000 rounds (goal: median
//     under 200 µs). Measured at the device, so the span also holds the
//     pty's transit both ways and the device's own wake-up: an upper bound
//     on the tool's share;
//  2. the CPU time of one FindAdapterPort call on this machine's /sys
//     (goal: under 1 ms, so that the 50 ms cycle costs under 2% of a core).
#include "serial/PortList.h"
#include "serial/SerialPortEx.h"
#include "tools/sim/DeviceSim.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int ROUNDS = 1000;
constexpr int FIND_CALLS = 2000;

double ThreadCpuUs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double WallUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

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
    if (!port.OpenPort(&queue, CString(sim.PortPath()), 56000, 'N', 8, 1, EV_RXCHAR | EV_CTS) || !port.StartReader()) {
        std::printf("turnaround: could not open %s\n", sim.PortPath().c_str());
        return false;
    }
    BYTE frame[SIM_HOST_FRAME_LEN];
    port.m_nExpectedLen = 1;
    for (int round = 0; round <= ROUNDS; ++round) {
        BuildHostFrame(frame, 0x3000 + 1024u * static_cast<DWORD>(round % 64));
        port.SendRequest(frame, SIM_HOST_FRAME_LEN);
        MSG msg;
        if (!queue.GetMessage(msg, 5000) || msg.message != WM_SERIAL_RECEIVED || port.m_rxBuf[0] != SIM_REPLY_ACK) {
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

void MeasureFindAdapterPort()
{
    SSerInfoList list;
    ListSerialPorts(list, "/sys");
    const CString found = FindAdapterPort();
    const double cpu0 = ThreadCpuUs();
    const double wall0 = WallUs();
    for (int i = 0; i < FIND_CALLS; ++i) (void)FindAdapterPort();
    const double cpuPerCall = (ThreadCpuUs() - cpu0) / FIND_CALLS;
    const double wallPerCall = (WallUs() - wall0) / FIND_CALLS;
    std::printf("FindAdapterPort on /sys (%d ports listed, adapter %s): %.1f us CPU, %.1f us wall per call; "
                "%.2f%% of a core at one call per 50 ms (goal: < 1000 us)\n",
                list.GetSize(), found.IsEmpty() ? "none" : found.ToUtf8().c_str(), cpuPerCall, wallPerCall,
                cpuPerCall / 50000.0 * 100.0);
}

} // namespace

int main()
{
    MeasureTurnaround();
    MeasureFindAdapterPort();
    return 0;
}
