/*
 * Reads the host firmware's Intel HEX text into g_dwHostImage. ReadHexLine cuts lines out of a
 * read-ahead block kept in HEX_LINE. DecodeRecord turns each line into bytes and checks its shape,
 * length and checksum. ParseHexFile dispatches on the record type, and StoreDataRecord packs data
 * into four-byte slots under the upper address that type-04 records set. After the last line, slot
 * 0 must hold a reset target of at least HOST_MIN_RESET_TARGET and an end-of-file record must have
 * been seen; each refusal is noted with its line number, and only the first reason is kept.
 */
#include "files/HexFile.h"

#include "files/FileTexts.h"
#include "files/Images.h"
#include "platform/MessageBox.h"

#include <array>
#include <cstring>

namespace {

constexpr int HEX_FIXED_CHARS = 11;        // ":" count(2) address(4) type(2) checksum(2)
// The record holds a byte count, two address bytes, a type and a checksum, plus up to 255 data
// bytes; a 521-character line decodes to (521 - 1) / 2 = 260 bytes, which fills the array exactly.
constexpr int HEX_MAX_RECORD_BYTES = 5 + 255;
constexpr BYTE HEX_TYPE_DATA = 0x00;
constexpr BYTE HEX_TYPE_END_OF_FILE = 0x01;
constexpr BYTE HEX_TYPE_EXTENDED_LINEAR = 0x04;
constexpr BYTE HEX_NOT_A_DIGIT = 0xFF;
constexpr int HEX_BYTES_PER_SLOT = 4;

// Digit values by character; HEX_NOT_A_DIGIT for every other byte.
constexpr std::array<BYTE, 256> MakeDigitTable()
{
    // Every entry is set to HEX_NOT_A_DIGIT before the digits are filled in, so any other byte,
    // including those above 0x7F, reads as not a digit.
    std::array<BYTE, 256> table{};
    for (auto& value : table) value = HEX_NOT_A_DIGIT;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<size_t>(c)] = static_cast<BYTE>(c - '0');
    for (int c = 'A'; c <= 'F'; ++c) table[static_cast<size_t>(c)] = static_cast<BYTE>(c - 'A' + 10);
    for (int c = 'a'; c <= 'f'; ++c) table[static_cast<size_t>(c)] = static_cast<BYTE>(c - 'a' + 10);
    return table;
}
constexpr std::array<BYTE, 256> HEX_DIGIT_VALUE = MakeDigitTable();

BYTE DigitValue(char ch)
{
    // The cast goes through unsigned char, so a char above 0x7F indexes 128 to 255 rather than a
    // negative position.
    return HEX_DIGIT_VALUE[static_cast<unsigned char>(ch)];
}

BOOL Refuse(LOAD_FAILURE* pFailure, int nLine, std::string strCheck)
{
    NoteFailure(pFailure, nLine, std::move(strCheck));
    return FALSE;
}

// One record with its checks done: the bytes between the colon and the end,
// checksum included.
struct HEX_RECORD {
    BYTE abyBytes[HEX_MAX_RECORD_BYTES];
    BYTE ByteCount() const { return abyBytes[0]; }
    // The address is big-endian: the bytes 0x12 and 0x34 give 0x1234.
    DWORD LoadAddress() const { return static_cast<DWORD>(abyBytes[1] << 8 | abyBytes[2]); }
    BYTE Type() const { return abyBytes[3]; }
    const BYTE* Data() const { return abyBytes + 4; }
};

BOOL CheckLineShape(const HEX_LINE& line, LOAD_FAILURE* pFailure)
{
    const int nLine = line.nLineNumber;
    if (line.bTooLong)
        return Refuse(pFailure, nLine, DescribeCheck("line is longer than %d characters, the longest record", HEX_MAX_LINE_CHARS));
    // ReadHexLine hands over no blank line, and a too-long one is refused above, so achText[0] is
    // a character of this line.
    if (line.achText[0] != ':')
        return Refuse(pFailure, nLine, "record does not start with ':'");
    if (line.nLength < HEX_FIXED_CHARS)
        return Refuse(pFailure, nLine, DescribeCheck("record has %d characters, fewer than the %d every record needs", line.nLength, HEX_FIXED_CHARS));
    // A colon plus pairs of digits is always odd; the end record ":00000001FF" has 11 characters.
    if (line.nLength % 2 == 0)
        return Refuse(pFailure, nLine, DescribeCheck("record has %d characters; a record has an odd number (':' and pairs of digits)", line.nLength));
    return TRUE;
}

BOOL DecodeRecord(const HEX_LINE& line, HEX_RECORD& record, LOAD_FAILURE* pFailure)
{
    if (!CheckLineShape(line, pFailure)) return FALSE;
    const int nLine = line.nLineNumber;
    // The 11-character end record gives 5 bytes: count 00, address 0000, type 01 and checksum FF.
    const int nBytes = (line.nLength - 1) / 2;
    BYTE bySum = 0;
    for (int i = 0; i < nBytes; ++i) {
        const char chHigh = line.achText[1 + 2 * i];
        const char chLow = line.achText[2 + 2 * i];
        const BYTE hi = DigitValue(chHigh);
        const BYTE lo = DigitValue(chLow);
        if (hi == HEX_NOT_A_DIGIT || lo == HEX_NOT_A_DIGIT) {
            // Columns count from 1 with the colon at column 1, so the high digit of byte i sits at
            // column 2 + 2i.
            const int nColumn = hi == HEX_NOT_A_DIGIT ? 2 + 2 * i : 3 + 2 * i;
            const char chBad = hi == HEX_NOT_A_DIGIT ? chHigh : chLow;
            return Refuse(pFailure, nLine, DescribeCheck("character 0x%02X at column %d is not a hexadecimal digit",
                                                    static_cast<unsigned char>(chBad), nColumn));
        }
        record.abyBytes[i] = static_cast<BYTE>(hi << 4 | lo);
        // The sum is taken modulo 256 with the checksum included, so a correct record sums to 0,
        // as 0x01 + 0xFF does for the end record.
        bySum = static_cast<BYTE>(bySum + record.abyBytes[i]);
    }
    // This runs after every digit is decoded, so a bad digit is reported before a length that
    // disagrees with the byte count.
    const int nExpected = HEX_FIXED_CHARS + 2 * record.ByteCount();
    if (line.nLength != nExpected)
        return Refuse(pFailure, nLine, DescribeCheck("record has %d characters; its byte count %u calls for %d",
                                                line.nLength, record.ByteCount(), nExpected));
    if (bySum != 0) {
        const BYTE byStated = record.abyBytes[nBytes - 1];
        // The sum without the checksum is bySum - byStated, so the checksum that zeroes it is
        // byStated - bySum. For example, a stated FE with a sum of FF calls for FF.
        const BYTE byWanted = static_cast<BYTE>(byStated - bySum);
        return Refuse(pFailure, nLine, DescribeCheck("checksum is %02X; the record's bytes call for %02X", byStated, byWanted));
    }
    return TRUE;
}

// Four bytes per slot; every group advances the program address by 2.
BOOL StoreDataRecord(const HEX_RECORD& record, DWORD dwUpper, BOOL& bWroteSlot0, int nLine, LOAD_FAILURE* pFailure)
{
    if (record.ByteCount() % HEX_BYTES_PER_SLOT != 0)
        return Refuse(pFailure, nLine, DescribeCheck("data record holds %u bytes, not a multiple of 4", record.ByteCount()));
    // The byte address is halved: an upper part of 0x10000 and a load address of 0x0010 give
    // program address 0x8008, and 0x800A for the next group.
    DWORD dwAddress = (dwUpper + record.LoadAddress()) / 2;
    const BYTE* pData = record.Data();
    for (int k = 0; k < record.ByteCount() / HEX_BYTES_PER_SLOT; ++k, dwAddress += 2, pData += 4) {
        // Each slot is checked on its own, so the slots before a too-high one are already written
        // when the record is refused.
        if (dwAddress > HOST_MAX_ADDRESS)
            return Refuse(pFailure, nLine, DescribeCheck("data for program address 0x%X, above the highest 0x%X",
                                                    dwAddress, HOST_MAX_ADDRESS));
        // The slot is little-endian: the bytes 00 30 04 00 make 0x00043000.
        g_dwHostImage[dwAddress] = static_cast<DWORD>(pData[0]) | static_cast<DWORD>(pData[1]) << 8 |
                                   static_cast<DWORD>(pData[2]) << 16 | static_cast<DWORD>(pData[3]) << 24;
        // This is set only when a group lands at address 0. Without it, the blanked slot 0 would
        // read as 0xFFFF and pass the reset-target check.
        if (dwAddress == 0) bWroteSlot0 = TRUE;
    }
    return TRUE;
}

void AppendToLine(HEX_LINE& line, const char* pChars, int nCount)
{
    // Only what fits in HEX_MAX_LINE_CHARS is copied, and the line is marked too long when any
    // character is left over.
    const int nRoom = HEX_MAX_LINE_CHARS - line.nLength;
    const int nTake = nCount < nRoom ? nCount : nRoom;
    std::memcpy(line.achText + line.nLength, pChars, static_cast<size_t>(nTake));
    line.nLength += nTake;
    if (nTake < nCount) line.bTooLong = TRUE;
}

// Every toolchain ends the file with the end-of-file record; a file without
// one was cut short (a copy or download that stopped at a line end), and
// loading it would send the device a shorter image.
BOOL CheckEndRecord(BOOL bSawEnd, int nLastLine, LOAD_FAILURE* pFailure)
{
    if (bSawEnd) return TRUE;
    return Refuse(pFailure, nLastLine,
                  "no end-of-file record (:00000001FF) by the last line: the file is cut short or incomplete");
}

BOOL CheckResetTarget(BOOL bWroteSlot0, LOAD_FAILURE* pFailure)
{
    if (!bWroteSlot0)
        return Refuse(pFailure, 0, "no data for program address 0, the reset vector");
    // A slot of 0x00043000 gives the target 0x3000, the lowest that passes.
    const DWORD dwTarget = HostResetTarget();
    if (dwTarget < HOST_MIN_RESET_TARGET)
        return Refuse(pFailure, 0, DescribeCheck("reset target at program address 0 is 0x%04X, below 0x%04X",
                                            dwTarget, HOST_MIN_RESET_TARGET));
    return TRUE;
}

} // namespace

DWORD HostResetTarget()
{
    return g_dwHostImage[0] & 0xFFFF;
}

CString GetFileExt(const CString& strPath)
{
    // "a.JV" has 4 characters and gives "JV"; the 3-character "x.J" gives an empty text.
    if (strPath.GetLength() < 4) return {};
    // ReverseFind gives -1 when there is no '.', so the position is 0 and the whole path comes
    // back.
    return strPath.Mid(strPath.ReverseFind(u'.') + 1);
}

BOOL ReadHexLine(CFile& file, HEX_LINE& line)
{
    line.nLength = 0;
    line.bTooLong = FALSE;
    for (;;) {
        // The block is refilled when it is used up; on the first call both positions are 0, so the
        // first block is read here.
        if (line.nAheadPos == line.nAheadLen) {
            line.nAheadPos = 0;
            line.nAheadLen = file.Read(line.achAhead, HEX_READ_AHEAD_BYTES);
            // A read that gives no bytes ends the file, and a line still pending is returned as
            // the last one.
            if (line.nAheadLen == 0) {
                line.chLastEnd = 0;
                // FALSE comes only when nothing is pending, so the caller never sees an empty
                // final line.
                if (line.nLength == 0 && !line.bTooLong) return FALSE;
                ++line.nLineNumber;  // a last line without a line end
                return TRUE;
            }
        }
        const char* pFirst = line.achAhead + line.nAheadPos;
        const char* pEnd = line.achAhead + line.nAheadLen;
        const char* p = pFirst;
        while (p < pEnd && *p != '\r' && *p != '\n') ++p;
        // These are the characters up to a line end or the end of the block; a line split across
        // two blocks is joined by appending both parts.
        if (p > pFirst) {
            AppendToLine(line, pFirst, static_cast<int>(p - pFirst));
            // Text between two line-end characters cancels any pending pairing, so "\r" "x" "\n"
            // ends two lines.
            line.chLastEnd = 0;
        }
        line.nAheadPos = static_cast<unsigned>(p - line.achAhead);
        if (line.bTooLong) {
            // No record is this long: the parse refuses it, so the rest of
            // the line (a whole file of no line end, maybe) is not read.
            ++line.nLineNumber;
            return TRUE;
        }
        // The block ran out before a line end, so the loop refills it and goes on with the same
        // line.
        if (p == pEnd) continue;

        const char ch = *p;
        ++line.nAheadPos;
        const bool bEmpty = line.nLength == 0 && !line.bTooLong;
        if (bEmpty && line.chLastEnd != 0 && line.chLastEnd != ch) {
            line.chLastEnd = 0;  // second half of CR LF or LF CR
            continue;
        }
        ++line.nLineNumber;
        line.chLastEnd = ch;
        // A blank line raises nLineNumber, so the numbers match the text, but the blank line is
        // not returned.
        if (!bEmpty) return TRUE;  // else a blank line: read on
    }
}

BOOL ParseHexFile(CFile& file, LOAD_FAILURE* pFailure)
{
    BlankImage(g_dwHostImage);
    // The size is checked before any line is read, so an oversized file is refused unread.
    if (file.GetLength() > static_cast<std::uint64_t>(HOST_FILE_MAX_BYTES))
        return Refuse(pFailure, 0,
                      DescribeCheck("the file has %llu bytes, more than the %lld of the largest host file",
                                    static_cast<unsigned long long>(file.GetLength()), HOST_FILE_MAX_BYTES));
    DWORD dwUpper = 0;
    BOOL bWroteSlot0 = FALSE;
    BOOL bSawEnd = FALSE;
    HEX_LINE line;
    HEX_RECORD record;
    // The first failing record ends the parse, and the image keeps whatever was stored up to then.
    while (ReadHexLine(file, line)) {
        if (!DecodeRecord(line, record, pFailure)) return FALSE;
        switch (record.Type()) {
        case HEX_TYPE_DATA:
            if (!StoreDataRecord(record, dwUpper, bWroteSlot0, line.nLineNumber, pFailure)) return FALSE;
            break;
        case HEX_TYPE_END_OF_FILE:
            bSawEnd = TRUE;
            break;  // records after it are still stored
        case HEX_TYPE_EXTENDED_LINEAR:
            if (record.ByteCount() != 2)
                return Refuse(pFailure, line.nLineNumber, DescribeCheck("extended linear address record holds %u bytes, not 2", record.ByteCount()));
            // The data bytes 00 01 give an upper part of 0x00010000, which applies to every data
            // record after this one.
            dwUpper = static_cast<DWORD>(record.Data()[0] << 8 | record.Data()[1]) << 16;
            break;
        default:
            // The operator sees the message box before the refusal is noted.
            AfxMessageBox(TEXT_UNKNOWN_HEX_RECORD_TYPE, MB_OK);
            return Refuse(pFailure, line.nLineNumber, DescribeCheck("record type %02X is not 00 (data), 01 (end of file) or 04 (extended linear address)", record.Type()));
        }
    }
    // The && runs the end-record check only when the reset target passes. line.nLineNumber is the
    // last line read, because a FALSE from ReadHexLine does not count a line.
    return CheckResetTarget(bWroteSlot0, pFailure) && CheckEndRecord(bSawEnd, line.nLineNumber, pFailure);
}
