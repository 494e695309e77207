/*
 * Builds the default settings path from the environment, and falls back from HOME to the password
 * entry and then to the working folder.
 */
#include "app/SettingsPath.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    const passwd* entry = ::getpwuid(::getuid());
    return entry && entry->pw_dir ? entry->pw_dir : ".";
}

} // namespace

CString DefaultSettingsPath()
{
    std::filesystem::path folder;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over, as the XDG convention requires.
    if (configHome && *configHome && std::filesystem::path(configHome).is_absolute()) {
        folder = configHome;
    } else {
        folder = std::filesystem::path(HomeFolder()) / ".config";
    }
    return CString::FromPathBytes((folder / SETTINGS_FOLDER_NAME / SETTINGS_FILE_NAME).string());
}
