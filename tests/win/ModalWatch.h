#pragma once
// The window's modal boxes, as a test meets them: every dialog this thread
// opens over another window (a message box, the file dialog) is handed to
// the test's callback as it becomes active, and the callback answers it as
// an operator would (keys and commands through WinUi). Unanswered, a modal
// box would keep the test waiting in it for ever.
//
// Threads: made, used and ended on the window's thread, the one it watches.
#include "win/WinUi.h"

#include <functional>
#include <string>

class CModalWatch {
public:
    explicit CModalWatch(std::function<void(HDIALOG hBox)> onOpen);
    ~CModalWatch();
    CModalWatch(const CModalWatch&) = delete;
    CModalWatch& operator=(const CModalWatch&) = delete;

private:
    void* m_hHook = nullptr;
};

// The message a message box shows.
std::u16string MessageBoxText(HDIALOG hBox);
