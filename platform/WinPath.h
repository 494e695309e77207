#pragma once
// Windows only (included by *_win32.cpp files): a path as the wide system
// calls take it. Every open of the record and the settings goes through it,
// so that a long-path form can be added in one place.
#include "platform/CString.h"

#include <string>

std::wstring SystemPathW(const CString& path);
// A system error as a short English text ("error 112: ...").
std::string WindowsErrorText(unsigned long nError);
