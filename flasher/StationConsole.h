#pragma once
// The output of several stations at once: every log line whole, with the
// station's name in front ("[name] ..."), written under one lock; and, when
// standard error is a terminal, a live summary there (one line per station:
// state, job, percent) that log lines scroll above.
//
// Threads: each station's thread writes only through its own Log(i) and
// Err(i) streams and its Live(i); the owning thread (the one that made the
// console) calls Repaint and Locked. Every write to the real streams holds
// the one lock.
#include "flasher/FlashOutput.h"

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

class CStationConsole {
public:
    CStationConsole(std::ostream& logOut, std::ostream& err, bool bBoard, const std::vector<std::string>& names);
    ~CStationConsole();
    CStationConsole(const CStationConsole&) = delete;
    CStationConsole& operator=(const CStationConsole&) = delete;

    std::ostream& Log(size_t i) { return *m_stations[i]->log; }
    std::ostream& Err(size_t i) { return *m_stations[i]->err; }
    STATION_LIVE& Live(size_t i) { return m_stations[i]->live; }

    // Owning thread: draws the summary afresh (nothing without a board).
    void Repaint();
    // Owning thread: runs fn under the output lock.
    void Locked(const std::function<void()>& fn);

private:
    class CLineSink;
    struct STATION {
        std::string strName;
        std::unique_ptr<CLineSink> logSink;
        std::unique_ptr<CLineSink> errSink;
        std::unique_ptr<std::ostream> log;
        std::unique_ptr<std::ostream> err;
        STATION_LIVE live;
    };

    // Under m_lock.
    void WriteLine(std::ostream& target, const std::string& line);
    void EraseBoard();
    void DrawBoard();

    std::ostream& m_err;
    bool m_bBoard;
    bool m_bBoardShown = false;
    std::mutex m_lock;
    std::vector<std::unique_ptr<STATION>> m_stations;
};
