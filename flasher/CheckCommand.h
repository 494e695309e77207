#pragma once
// `pelorun-flash --check FILE...`: loads each file with the window's own
// loaders and prints what a person needs to trust it, or why it was refused.
#include <iosfwd>
#include <string>
#include <vector>

// Exit status: 0 when every file loads, 2 otherwise.
int RunCheckCommand(const std::vector<std::string>& files, std::ostream& out, std::ostream& err);
