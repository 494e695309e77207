// libFuzzer target: the remote data file readers and the image packer.
#include "files/FileManage.h"
#include "tests/fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    // Both objects live across runs, so every input reuses the same file and the same loader, and
    // a refusal must clear any readiness left by an earlier successful load.
    static CFuzzInputFile input(".dat");
    static CFileManage loader;
    const std::string& path = input.Write(data, size);
    if (loader.LoadRemoteFile(CString::FromUtf8(path))) {
        const int n = loader.m_arrRemote.GetSize();
        const int m = loader.m_arrFile.GetSize();
        // An accepted file must hold at least one and at most REMOTE_MAX_RECORDS records, a block
        // count within its two bounds, and a word total that matches both counts.
        if (n < 1 || n > REMOTE_MAX_RECORDS || m < REMOTE_MIN_BLOCKS || m > REMOTE_MAX_BLOCKS) std::abort();
        if (loader.m_nRemoteWords != REMOTE_DIRECTORY_ENTRY_WORDS * n + 2 + REMOTE_BLOCK_WORDS * m) std::abort();
        // For three records, the image's first word must read 3 * 0x0101 = 0x0303.
        if (g_dwRemoteImage[0] != static_cast<DWORD>(n * 0x0101)) std::abort();
    } else if (!loader.LastFailure().IsSet() || loader.m_bRemoteFileReady) {
        std::abort();  // every refusal must say why
    }
    return 0;
}
