#pragma once
// A look at a device path before anyone opens it: opening a serial line
// can itself disturb the device behind it (the modem lines change), so a
// path that can never be a line is told apart by what the system says of
// it, without opening it.
#include <string>

// Empty when the path may be a serial line (a terminal device) or does not
// exist yet (an adapter plugged in later); otherwise why it cannot be one,
// for example "a regular file, not a terminal". The terminal the program
// runs in (under any name) and the consoles are refused too.
std::string PortPathProblem(const std::string& path, const std::string& sysfsRoot = "/sys");
