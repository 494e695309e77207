#pragma once
// The simulated device in the same process, behind the engine's link seam:
// where no pseudo-terminal can carry its line (Windows), the window's and
// the flasher's --simulate drive the one device model through this, and so
// can any test on any system. Towards its owner it is the serial port: one
// request slot, each reply posted as WM_SERIAL_RECEIVED with the receive
// buffer the owner's until ReplyTaken, a reply that comes in part handed
// over short after the read interval, and WM_SERIAL_CLOSED once when the
// device hangs up. The device answers a request only once it has it, so no
// byte can come too early: nothing is dropped as stale.
//
// Threads: as CReaderLink (serial/ReaderLink.h); Replug from any thread.
// The reader thread, owned here, is also the device's thread: it hands each
// request to the device and reads back what the device answers.
#include "devsim/DeviceModel.h"
#include "serial/ReaderLink.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// The line's name, as a port finder gives it to the engine.
constexpr const char* SIM_LINK_PORT_NAME = "simulated";
// As long as the port's read interval (serial/SerialPortEx.h).
constexpr DWORD SIM_LINK_READ_INTERVAL_MS = 30000;

class CSimulatedLink final : public CReaderLink, private CDeviceLine {
public:
    // The link becomes the device's line until it is destroyed.
    explicit CSimulatedLink(std::shared_ptr<CDeviceModel> device,
                            DWORD dwReadIntervalMs = SIM_LINK_READ_INTERVAL_MS);
    ~CSimulatedLink() override;

    // Any name opens the device's line, unless the device has hung up: like
    // an unplugged adapter, its line stays gone until Replug.
    BOOL OpenPort(CMessageTarget* pOwner, const CString& portName, int nBaud, char cParity, int nDataBits,
                  int nStopBits, DWORD dwEventMask) override;
    void ClosePort() override;
    void StopReader() override;
    BOOL IsOpen() const override { return m_bOpen ? TRUE : FALSE; }
    std::string LastOpenFailure() const override;

    // The device plugged in again after a hang-up: the next open succeeds.
    void Replug() { m_bLineUp = true; }
    CDeviceModel& Device() { return *m_pDevice; }

protected:
    UINT RunReader() override;
    void DropUnreadInput() override;

private:
    // The device's end: its answers land in m_abInput.
    bool Send(const BYTE* pData, int nLen) override;
    bool Close() override;

    void WriteToDevice();
    void ReadReply(bool bIntervalOver);
    int MsUntilShortReply() const;

    std::shared_ptr<CDeviceModel> m_pDevice;
    const DWORD m_dwReadIntervalMs;
    std::atomic<bool> m_bOpen{false};
    std::atomic<bool> m_bLineUp{true};
    // What the device has said and the reader has not taken, at most a
    // buffer's worth (more is lost, as a driver's full queue loses it).
    mutable std::mutex m_csInput;
    BYTE m_abInput[SERIAL_BUFFER_SIZE] = {};
    int m_nInput = 0;
    CEvent m_hInputEvent;
    // Reader only: when a reply that came in part is handed over short
    // (0: none is waiting).
    long long m_llShortReplyDueMs = 0;
};
