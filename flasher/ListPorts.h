#pragma once
// `pelorun-flash --list-ports`: every serial port with its display name,
// path, USB ids and description; the one the adapter discovery picks is
// marked with "*".
#include <iosfwd>
#include <string>

// Exit status: 0, or 1 when the ports cannot be read.
int RunListPorts(std::ostream& out, std::ostream& err, const std::string& sysfsRoot = "/sys");
