// libFuzzer target: the host firmware file reader.
#include "files/FileManage.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static CFuzzInputFile input(".JV");
    static CFileManage loader;
    const std::string& path = input.Write(data, size);
    if (loader.LoadHostFile(CString::FromUtf8(path))) {
        // An accepted file must have passed the reset-target test.
        if ((g_dwHostImage[0] & 0xFFFF) < HOST_MIN_RESET_TARGET) std::abort();
        for (DWORD p = HOST_MAX_ADDRESS + 1; p < HOST_MAX_ADDRESS + 64; ++p)
            if (g_dwHostImage[p] != IMAGE_BLANK_SLOT) std::abort();
    } else if (!loader.LastFailure().IsSet() || loader.m_bHostFileReady) {
        std::abort();  // every refusal must say why
    }
    return 0;
}
