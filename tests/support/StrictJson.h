#pragma once
// JSON read as a strict reader reads it: one document, valid UTF-8, no lone
// surrogate escape, nothing after it. nlohmann/json (Debian's
// nlohmann-json3-dev) refuses all of these.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The document, or nothing with why in *pWhy.
inline std::optional<nlohmann::json> ParseStrictJson(const std::string& text, std::string* pWhy = nullptr)
{
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        if (pWhy) *pWhy = e.what();
        return std::nullopt;
    }
}
