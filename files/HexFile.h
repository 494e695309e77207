#pragma once
// The host firmware file: Intel HEX text read into g_dwHostImage.
#include "files/LoadFailure.h"
#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

constexpr DWORD HOST_MAX_ADDRESS = 0x157FF;      // highest program address that may be written
constexpr DWORD HOST_MIN_RESET_TARGET = 0x3000;  // slot 0's low 16 bits must reach this
constexpr int HEX_MAX_LINE_CHARS = 521;          // ":" + 2 * (5 + 255) digits

// Where the device starts after an upgrade: the low 16 bits of slot 0 of
// g_dwHostImage, which a loaded file must set to HOST_MIN_RESET_TARGET or above.
DWORD HostResetTarget();

// The characters after the last "." of the path. Fewer than 4 characters
// give an empty text; 4 or more without a "." give the whole path.
CString GetFileExt(const CString& strPath);

// The largest host file that loads, refused unread when larger. Data
// records hold whole program-word slots of 4 bytes, at even program
// addresses up to HOST_MAX_ADDRESS: 44,032 slots. A file that writes each
// slot once in the smallest record (":04" address, type, 8 digits, checksum:
// 19 characters and CR LF) with the three extended-address records the
// range needs and the end record has 924,736 bytes. Four times that leaves
// room for a file that writes parts of the range more than once (a boot
// block and an application laid over it) and for blank lines, and still
// keeps a hostile file from being read through.
constexpr long long HOST_SLOT_COUNT = (HOST_MAX_ADDRESS + 1) / 2;
constexpr long long HOST_FILE_ONE_PASS_BYTES = HOST_SLOT_COUNT * (19 + 2) + 3 * (15 + 2) + (11 + 2);
constexpr long long HOST_FILE_MAX_BYTES = 4 * HOST_FILE_ONE_PASS_BYTES;
static_assert(HOST_FILE_ONE_PASS_BYTES == 924736);

constexpr unsigned HEX_READ_AHEAD_BYTES = 8192;

// One text line of a HEX file and where the reading stands. The caller keeps
// it across calls: it carries the line count, a line end that may still pair
// with the next byte (CR LF and LF CR are one line end), and the bytes read
// ahead, so that lines are cut out of a block instead of read byte by byte.
struct HEX_LINE {
    char achText[HEX_MAX_LINE_CHARS + 1] = {};  // not terminated; nLength counts
    int nLength = 0;
    int nLineNumber = 0;       // of the line in achText, from 1
    BOOL bTooLong = FALSE;     // the line had more than HEX_MAX_LINE_CHARS characters
    char chLastEnd = 0;        // the line end just read, while it may still pair
    char achAhead[HEX_READ_AHEAD_BYTES];
    unsigned nAheadPos = 0;
    unsigned nAheadLen = 0;
};

// Reads the next non-blank line. CR LF, LF CR, LF and CR each end a line;
// a last line without a line end counts. FALSE at the end of the file.
// A line longer than the buffer comes back with bTooLong set as soon as
// that is known, the rest of it unread; the reading ends there.
BOOL ReadHexLine(CFile& file, HEX_LINE& line);

// Blanks the image and fills it from the open file. FALSE for a malformed
// record, a record type other than 0, 1 and 4 (after its message box), an
// address above HOST_MAX_ADDRESS, no data at program address 0, a reset
// target below HOST_MIN_RESET_TARGET, no end-of-file record anywhere in
// the file (records after it are still stored), or a file larger than
// HOST_FILE_MAX_BYTES (then unread). pFailure, when given,
// learns why.
BOOL ParseHexFile(CFile& file, LOAD_FAILURE* pFailure = nullptr);
