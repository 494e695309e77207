#pragma once
// The remote data file: its records and data blocks, read field by field.
// None of these readers seeks; each advances the file.
#include "files/LoadFailure.h"
#include "platform/CArray.h"
#include "platform/CFile.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

constexpr const char* DATA_FILE_HEADER = "FOR JV UPDATE FILES";
constexpr int REMOTE_RECORD_FIELDS = 10;
constexpr int REMOTE_DATA_BYTES = 8;
constexpr UINT REMOTE_BLOCK_RAW_BYTES = 34816;              // 0x8800
constexpr int REMOTE_BLOCK_RAW_ENTRIES = 34816 / 4;         // 8,704 entries of 32 bits
constexpr int REMOTE_MAX_RECORDS = 255;                     // the directory counts in 8 bits
// The longest text of a data file, in UTF-16 units. The format itself sets
// none, but what the device uses is short (a block name, 16 digits, codes of
// a few characters); this leaves room for long descriptions in the fields
// the loader drops, and gives the file a largest size that can be refused
// before it is read.
constexpr int REMOTE_TEXT_MAX_UNITS = 1024;

// What fields 4, 5, 9 and 10 of a record become; a text the reader does not
// know gives the value 0 (none) or leaves the bit clear.
constexpr BYTE REMOTE_CODE_NONE = 0;
constexpr BYTE REMOTE_CODE_ROLLING = 1;     // "滚动码"
constexpr BYTE REMOTE_CODE_FIXED = 2;       // "固定码"
constexpr BYTE REMOTE_CODE_HCS101 = 5;      // "HCS101"
constexpr BYTE REMOTE_KIND_NONE = 0;
constexpr BYTE REMOTE_KIND_CAR = 1;         // "汽车遥控"
constexpr BYTE REMOTE_KIND_GARAGE = 2;      // "车库门"
constexpr BYTE REMOTE_MODE_NORMAL = 0x01;   // field 9 "普通模式"
constexpr BYTE REMOTE_MODE_SIMPLE = 0x02;   // field 9 "简单模式"
constexpr BYTE REMOTE_MODE_NONE_MARK = 0x08; // field 10 "无"

// One remote-control description.
struct REMOTE_MESSAGE {
    BYTE byCodeType = REMOTE_CODE_NONE;
    BYTE byRemoteKind = REMOTE_KIND_NONE;
    BYTE abyData[REMOTE_DATA_BYTES] = {};
    BYTE byValue = 0;         // 0 ... 15
    CString strName;          // names the data block of this record
    BYTE byMode = 0;          // REMOTE_MODE_... bits
};

// One data block of the loaded file.
struct FILE_MESSAGE {
    BYTE byIndex = 0;         // number in file order, from 0
    CString strName;          // whole, not cut to the 16 characters the image keeps
};

using CRemoteArray = CArray<REMOTE_MESSAGE, REMOTE_MESSAGE>;
using CFileArray = CArray<FILE_MESSAGE, FILE_MESSAGE>;

// A 32-bit count and that many UTF-16 units. A count of 0 or less, or one
// that runs past the end of the file, reads as empty. A count above
// nMaxUnits reads as empty too, having consumed only the count, and is
// handed back through pnOverCount (0 otherwise): nothing is allocated or
// read for it, whatever it says.
CString ReadCountedString(CFile& file, int nMaxUnits = REMOTE_TEXT_MAX_UNITS, int* pnOverCount = nullptr);

// The header text (case-blind), then the records. FALSE: malformed.
BOOL ReadHeaderAndRecords(CFile& file, CRemoteArray& arrRemote, LOAD_FAILURE* pFailure = nullptr);

// The record count and the records, appended in file order. The first
// record's data bytes start at zero; each later one starts from the bytes
// the record before it left. A count above REMOTE_MAX_RECORDS, or a text
// longer than REMOTE_TEXT_MAX_UNITS, is refused before anything follows.
BOOL ReadRemoteRecords(CFile& file, CRemoteArray& arrRemote, LOAD_FAILURE* pFailure = nullptr);

// Field 6: 16 hexadecimal digits into 8 bytes, in place. A character that is
// not a digit shows its message box and stops the conversion there.
void ParseHexDigits(const CString& strText, BYTE (&abyData)[REMOTE_DATA_BYTES]);

// Field 7: one or two characters read as a decimal number of hexadecimal
// digits; 0 when unreadable or above 15.
BYTE ParseSmallNumber(const CString& strText);

// One data block: a non-empty name, the raw size 34,816 and the raw area.
BOOL ReadDataBlock(CFile& file, CString& strName, BYTE (&abyRaw)[REMOTE_BLOCK_RAW_BYTES],
                   LOAD_FAILURE* pFailure = nullptr);

// The values above in English words, for a person who checks a file: the
// same tables the reader turns the texts into values with. A value that no
// text gives is "none".
const char* RemoteCodeTypeName(BYTE byCodeType);
const char* RemoteKindName(BYTE byRemoteKind);
// The names of the mode bits that are set, lowest bit first.
std::vector<const char*> RemoteModeNames(BYTE byMode);
