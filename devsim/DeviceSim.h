#pragma once
// The simulated device (devsim/DeviceModel.h) on a pseudo-terminal, so that
// the real port, the engine and both front ends run against it without
// hardware. Tests start it in-process; the pelorun-sim program wraps it for
// a person at a shell. Linux only: Windows has no pseudo-terminals, and runs
// the same device behind the engine's link seam instead (SimulatedLink.h).
//
// Threads: Start, Stop and the model's controlling calls may come from any
// one controlling thread (a test, the program's main). The device thread is
// owned by the object and ended by Stop or the destructor.
#include "devsim/DeviceModel.h"
#include "platform/Thread.h"

#include <memory>
#include <mutex>
#include <string>

class CDeviceSim : public CDeviceModel, private CDeviceLine {
public:
    explicit CDeviceSim(SIM_OPTIONS options = {});
    ~CDeviceSim() override;

    // Makes a new pty, keeps its slave open (so the line does not hang up
    // while the tool reopens it) and starts the device thread. FALSE when
    // the pty cannot be made. Starting a running device restarts it.
    bool Start();
    // Ends the device thread and closes the pty (and removes the link).
    void Stop();
    bool IsRunning() const;

    // The path the tool opens (the pty slave, or the link when one is kept).
    std::string PortPath() const;
    std::string SlavePath() const;

private:
    static UINT DeviceThreadProc(void* pParam);
    void RunDevice();
    bool Send(const BYTE* pData, int nLen) override;
    bool Close() override;

    std::mutex m_lineLock;                     // the master fd and writes to it
    int m_nMaster = -1;
    int m_nSlaveHeld = -1;
    std::string m_strSlavePath;
    std::string m_strLinkPath;
    std::unique_ptr<CWinThread> m_pThread;
};
