// libFuzzer target: the settings file reader.
#include "dialog/Settings.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static CFuzzInputFile input(".sav");
    static CFuzzInputFile again(".again.sav");
    SETTINGS_PATHS paths;
    // Any bytes at all must read without failing, and neither path may come out longer than
    // SETTINGS_PATH_MAX_UNITS.
    if (!ReadSettingsFile(CString::FromUtf8(input.Write(data, size)), paths)) std::abort();
    for (const CString* path : {&paths.remoteFile, &paths.hostFile})
        if (path->GetLength() > SETTINGS_PATH_MAX_UNITS) std::abort();
    // What was read, written again, reads back the same.
    const std::vector<BYTE> bytes = EncodeSettings(paths);
    // The re-encoded bytes go into the second file, and reading them must give both paths back
    // unchanged.
    SETTINGS_PATHS reread;
    if (!ReadSettingsFile(CString::FromUtf8(again.Write(bytes.data(), bytes.size())), reread)) std::abort();
    if (reread.remoteFile != paths.remoteFile || reread.hostFile != paths.hostFile) std::abort();
    return 0;
}
