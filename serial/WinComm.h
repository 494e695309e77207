#pragma once
// The Win32 communications calls behind the Windows serial port, in plain
// C++ types: <windows.h> cannot share a file with the project's headers
// (DWORD, DCB, COMMTIMEOUTS, TRUE mean other things there), so only
// WinComm_win32.cpp includes it. One device and its one overlapped-I/O
// record, whose manual-reset event the reader waits on. Windows builds only.
//
// Threads: Open, Close and the line settings from the port's control
// thread; the I/O calls from the reader thread (CancelIo cancels only the
// calling thread's I/O). The port's lock keeps them apart.
#include <memory>
#include <string>

// The path that opens a port: "COM5" as "\\.\COM5", which also reaches
// ports above COM9; a path that already names a device ("\\.\COM12", an
// interface path "\\?\...") as it is.
std::u16string WinDevicePath(const std::u16string& portName);

enum COMM_IO_RESULT { COMM_IO_DONE, COMM_IO_PENDING, COMM_IO_FAILED };

// The line settings as GetCommState gives them.
struct COMM_LINE_STATE {
    unsigned long ulBaudRate = 0;
    char cParity = 'N';
    int nByteSize = 0;
    int nStopBits = 0;
    bool bRtsCts = false;
    bool bXonXoff = false;
};

class CWinComm {
public:
    CWinComm();
    ~CWinComm();
    CWinComm(const CWinComm&) = delete;
    CWinComm& operator=(const CWinComm&) = delete;

    // Opens the device for overlapped I/O, not shared, and makes the I/O
    // record's event. false when it cannot; LastError says why.
    bool Open(const std::u16string& path);
    void Close();
    bool IsOpen() const;
    void* Handle() const;
    void* IoEvent() const;

    // The five time-outs in SetCommTimeouts' order: read interval, read
    // total per byte, read total constant, write total per byte, write
    // total constant.
    bool SetTimeouts(const unsigned long (&ms)[5]);
    // GetCommState, RTS control set to handshake, the definition string
    // applied with BuildCommDCBW, SetCommState.
    bool SetLine(const std::u16string& definition);
    bool ReadLine(COMM_LINE_STATE& state);
    void SetQueues(unsigned long inBytes, unsigned long outBytes);
    void PurgeInput();
    void PurgeAll();

    // Starts an overlapped read or write with the I/O record; DONE gives
    // the count at once, PENDING signals IoEvent when it completes.
    COMM_IO_RESULT StartRead(void* buffer, unsigned long count, unsigned long& done);
    COMM_IO_RESULT StartWrite(const void* buffer, unsigned long count, unsigned long& done);
    // GetOverlappedResult without waiting, once IoEvent is signalled.
    COMM_IO_RESULT Finish(unsigned long& done);
    // CancelIo, then waits until the cancelled operation has ended.
    void Cancel();

    unsigned long LastError() const { return m_ulLastError; }
    // The system's own words for an error code, without the line end.
    static std::u16string ErrorText(unsigned long code);

private:
    struct SYSTEM_IO;
    std::unique_ptr<SYSTEM_IO> m_pIo;
    unsigned long m_ulLastError = 0;
};
