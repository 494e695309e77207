#pragma once
// Text from outside (file and port names, what a file or a USB device
// says of itself) made safe to echo on a terminal: a control character in
// a name must not clear the operator's screen or move the cursor.
#include <string>

// The text with every control character (C0, DEL, C1) and every byte that
// is not part of valid UTF-8 written as \xNN; the rest as it is.
std::string TerminalText(const std::string& text);
