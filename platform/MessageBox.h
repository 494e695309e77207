#pragma once
// Message boxes go through one replaceable sink: the window shows a modal
// box, the command line prints to standard error, tests record the texts.
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>

constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONWARNING = 0x0030;
constexpr UINT MB_DEFBUTTON2 = 0x0100;   // the second button (No) is the default
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

using MessageBoxSink = std::function<int(const CString& text, UINT type)>;

// Returns the sink that was in place, so a scope can put it back.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);

int AfxMessageBox(const CString& text, UINT type = MB_OK);
