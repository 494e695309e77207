#pragma once
// The window's modal boxes, as a test meets them: every dialog this thread
// opens over another window (a message box, the file dialog) is handed to
// the test's callback once it has initialised, and the callback answers it
// as an operator would (keys and commands posted through WinUi), to be
// taken by the box's own loop. Unanswered, a modal box would keep the test
// waiting in it for ever.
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

// The file-open dialog, as an operator sees and answers it: TRUE when hBox
// is one; the folder it shows, the filter it offers (its shown name), and
// a file typed into its name box and opened.
bool IsFileDialog(HDIALOG hBox);
std::u16string FileDialogFolder(HDIALOG hBox);
std::u16string FileDialogFilter(HDIALOG hBox);
void FileDialogOpen(HDIALOG hBox, const std::u16string& path);
