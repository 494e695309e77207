#pragma once
// Readers of the flasher's output shared by its process tests.
#include <sstream>
#include <string>
#include <vector>

// The object of one station in the document: from the "{" that opens it to
// the "}" that closes it (the objects hold no braces inside strings here).
inline std::string StationObject(const std::string& document, const std::string& name)
{
    const size_t at = document.find("\"station\":\"" + name + "\"");
    if (at == std::string::npos) return "";
    const size_t open = document.rfind("{\"version\":", at);
    const size_t close = document.find('}', at);
    return document.substr(open, close - open + 1);
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}
