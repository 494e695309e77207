#pragma once
// The window's message boxes: modal, one OK button (or Yes and No for a
// question), a warning icon when the caller asks for one, captioned with
// the application's name. While a box is
// open the window's events go on being handled.
//
// Threads: the box is shown on the GUI thread. A call from another thread
// queues the box there and returns at once: waiting could deadlock a GUI
// thread that is ending that caller.
#include "platform/MessageBox.h"

class QMessageBox;

class QWidget;

// The sink to hand to SetMessageBoxSink. The boxes centre on pOwner (the
// main window) while it is shown, otherwise on the active window.
MessageBoxSink WindowMessageBoxSink(QWidget* pOwner = nullptr);

// Shows the box on the GUI thread and gives the button pressed: IDYES or
// IDNO for MB_YESNO (No the default with MB_DEFBUTTON2), else IDOK.
int ShowWindowMessageBox(const CString& text, UINT type, QWidget* pOwner);

// The box as the sink shows it, not yet shown (for a caller that needs the
// widget itself).
QMessageBox* CreateWindowMessageBox(const CString& text, UINT type, QWidget* pOwner = nullptr);
