#pragma once
// What the window asks of the toolkit before any of it is built: a display
// to draw on, Qt's own
// texts (file dialog, message box buttons) in Chinese like the rest of the
// window, and the classic look its template describes.
//
// Threads: the GUI thread, once the application object exists.
class QApplication;
class QCoreApplication;

// Loads Qt's Simplified Chinese catalogue from the toolkit's translations
// folder; FALSE when it is not installed (the texts then stay English).
bool InstallToolkitTranslation(QCoreApplication& app);

// The translation and the classic style together; every program that shows
// the window calls this.
void SetUpWindowToolkit(QApplication& app);

// FALSE when nothing names a display or a toolkit platform (DISPLAY,
// WAYLAND_DISPLAY, QT_QPA_PLATFORM, -platform): the toolkit would abort.
// Asked before the application object exists.
bool WindowSystemNamed(int argc, char** argv);
