#pragma once
// The flasher's terminal. Its log lines are UTF-8 (Chinese); a Windows
// console shows them as such only once its output code page is UTF-8.

// Prepares standard output and standard error for UTF-8 text.
void PrepareConsoleForUtf8();
