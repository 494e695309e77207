#include "files/RemoteFile.h"

#include "files/FileTexts.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <string>

namespace {

constexpr UINT COUNTED_STRING_CHUNK_BYTES = 4096;
constexpr BYTE SMALL_NUMBER_MAX = 15;

// Fields are numbered from 1 in file order; only 4 to 10 are used.
enum REMOTE_FIELD {
    FIELD_CODE_TYPE = 4,
    FIELD_REMOTE_KIND = 5,
    FIELD_DATA = 6,
    FIELD_VALUE = 7,
    FIELD_NAME = 8,
    FIELD_MODE = 9,
    FIELD_NONE_MARK = 10,
};

// A text a record field may hold, the value it becomes, and that value's
// name for a person who checks the file. Texts are compared in table order.
struct FIELD_WORD {
    const char* pszText;
    BYTE byValue;
    const char* pszName;
};

constexpr FIELD_WORD CODE_TYPE_WORDS[] = {
    {"滚动码", REMOTE_CODE_ROLLING, "rolling code"},
    {"固定码", REMOTE_CODE_FIXED, "fixed code"},
    {"HCS101", REMOTE_CODE_HCS101, "HCS101"},
};
constexpr FIELD_WORD KIND_WORDS[] = {
    {"汽车遥控", REMOTE_KIND_CAR, "car remote"},
    {"车库门", REMOTE_KIND_GARAGE, "garage door"},
};
constexpr FIELD_WORD MODE_WORDS[] = {
    {"普通模式", REMOTE_MODE_NORMAL, "normal"},
    {"简单模式", REMOTE_MODE_SIMPLE, "simple"},
};
// "有", like any other text, clears the bit.
constexpr FIELD_WORD NONE_MARK_WORDS[] = {
    {"无", REMOTE_MODE_NONE_MARK, "none-mark"},
};
constexpr const char* NO_VALUE_NAME = "none";

template <size_t N>
std::vector<CString> TextsOf(const FIELD_WORD (&words)[N])
{
    std::vector<CString> texts;
    for (const FIELD_WORD& word : words) texts.emplace_back(word.pszText);
    return texts;
}

// The tables' texts, made once rather than for every record.
struct FIELD_TEXTS {
    std::vector<CString> codeTypes = TextsOf(CODE_TYPE_WORDS);
    std::vector<CString> kinds = TextsOf(KIND_WORDS);
    std::vector<CString> modes = TextsOf(MODE_WORDS);
    std::vector<CString> noneMarks = TextsOf(NONE_MARK_WORDS);
};

const FIELD_TEXTS& Texts()
{
    static const FIELD_TEXTS texts;
    return texts;
}

// The value of the first word whose text s is, or 0.
template <size_t N>
BYTE ValueOf(const CString& s, const FIELD_WORD (&words)[N], const std::vector<CString>& texts)
{
    // texts[i] was made from words[i], so the index found in one table gives the value in the
    // other.
    for (size_t i = 0; i < N; ++i) {
        if (s == texts[i]) return words[i].byValue;
    }
    return 0;
}

template <size_t N>
const char* NameOf(BYTE byValue, const FIELD_WORD (&words)[N])
{
    for (const FIELD_WORD& word : words) {
        if (word.byValue == byValue) return word.pszName;
    }
    return NO_VALUE_NAME;
}

template <size_t N>
void AppendModeNames(BYTE byMode, const FIELD_WORD (&words)[N], std::vector<const char*>& names)
{
    for (const FIELD_WORD& word : words) {
        // Each word whose bits are set in the mode is listed, in table order.
        if (byMode & word.byValue) names.push_back(word.pszName);
    }
}

int DigitValue(char16_t ch)
{
    if (ch >= u'0' && ch <= u'9') return ch - u'0';
    if (ch >= u'a' && ch <= u'f') return ch - u'a' + 10;
    if (ch >= u'A' && ch <= u'F') return ch - u'A' + 10;
    return -1;
}

// Bytes that do not come count as 0; the answer says whether all four came.
BOOL ReadInt32(CFile& file, int& nValue)
{
    BYTE aby[4] = {};
    const UINT nGot = file.Read(aby, sizeof aby);
    const DWORD dw = static_cast<DWORD>(aby[0]) | static_cast<DWORD>(aby[1]) << 8 |
                     static_cast<DWORD>(aby[2]) << 16 | static_cast<DWORD>(aby[3]) << 24;
    // The bytes 05 00 00 00 give 5, and FF FF FF FF gives -1.
    nValue = static_cast<int>(dw);
    return nGot == sizeof aby;
}

void ApplyField(int nField, const CString& s, REMOTE_MESSAGE& rec)
{
    switch (nField) {
    // A text that is in no table gives 0.
    case FIELD_CODE_TYPE: rec.byCodeType = ValueOf(s, CODE_TYPE_WORDS, Texts().codeTypes); break;
    case FIELD_REMOTE_KIND: rec.byRemoteKind = ValueOf(s, KIND_WORDS, Texts().kinds); break;
    case FIELD_DATA:
        // Any other length leaves the data bytes as the previous record left them.
        if (s.GetLength() == 2 * REMOTE_DATA_BYTES) ParseHexDigits(s, rec.abyData);
        break;
    case FIELD_VALUE: rec.byValue = ParseSmallNumber(s); break;
    case FIELD_NAME: rec.strName = s; break;
    case FIELD_MODE: rec.byMode |= ValueOf(s, MODE_WORDS, Texts().modes); break;
    case FIELD_NONE_MARK:
        // Field 10 comes after field 9, so it clears only the none-mark bit and keeps the mode
        // bits field 9 set.
        rec.byMode = static_cast<BYTE>(rec.byMode & ~REMOTE_MODE_NONE_MARK);
        rec.byMode |= ValueOf(s, NONE_MARK_WORDS, Texts().noneMarks);
        break;
    default: break;  // fields 1 to 3 are read and dropped
    }
}

BOOL Refuse(LOAD_FAILURE* pFailure, std::string strCheck)
{
    NoteFailure(pFailure, 0, std::move(strCheck));
    return FALSE;
}

} // namespace

CString ReadCountedString(CFile& file, int nMaxUnits, int* pnOverCount)
{
    if (pnOverCount != nullptr) *pnOverCount = 0;
    int nCount = 0;
    // A count of zero or less, or a file that ends inside the count, gives an empty text.
    if (!ReadInt32(file, nCount) || nCount <= 0) return {};
    // An over-long count is reported through pnOverCount and its units are not read.
    if (nCount > nMaxUnits) {
        if (pnOverCount != nullptr) *pnOverCount = nCount;
        return {};
    }
    std::u16string units;
    BYTE abyChunk[COUNTED_STRING_CHUNK_BYTES];
    // Read in chunks so that memory follows the bytes that come, not the count.
    UINT nBytesLeft = static_cast<UINT>(nCount) * 2u;
    // A count of 3 reads 6 bytes. Both the total and the chunk size are even, so abyChunk[i + 1]
    // is always among the bytes read.
    while (nBytesLeft > 0) {
        const UINT nWant = std::min(nBytesLeft, COUNTED_STRING_CHUNK_BYTES);
        const UINT nGot = file.Read(abyChunk, nWant);
        // A file that ends inside the text gives an empty text rather than part of it.
        if (nGot < nWant) return {};
        for (UINT i = 0; i < nGot; i += 2)
            units.push_back(static_cast<char16_t>(abyChunk[i] | abyChunk[i + 1] << 8));
        nBytesLeft -= nGot;
    }
    return CString(std::move(units));
}

BOOL ReadHeaderAndRecords(CFile& file, CRemoteArray& arrRemote, LOAD_FAILURE* pFailure)
{
    const CString strHeader = ReadCountedString(file);
    if (strHeader.CompareNoCase(DATA_FILE_HEADER) != 0)
        return Refuse(pFailure, DescribeCheck("the file does not begin with the text \"%s\"", DATA_FILE_HEADER));
    return ReadRemoteRecords(file, arrRemote, pFailure);
}

BOOL ReadRemoteRecords(CFile& file, CRemoteArray& arrRemote, LOAD_FAILURE* pFailure)
{
    int nRecords = 0;
    if (!ReadInt32(file, nRecords)) return Refuse(pFailure, "the file ends before the record count");
    // The directory counts records in 8 bits; more would lose the directory.
    if (nRecords > REMOTE_MAX_RECORDS)
        return Refuse(pFailure, DescribeCheck("the file holds %d remote records, more than the %d the directory can count",
                                              nRecords, REMOTE_MAX_RECORDS));
    REMOTE_MESSAGE work;  // its data bytes carry over from one record to the next
    for (int r = 0; r < nRecords; ++r) {
        int nFields = 0;
        if (!ReadInt32(file, nFields))
            return Refuse(pFailure, DescribeCheck("record %d of %d: the file ends before its field count", r + 1, nRecords));
        if (nFields != REMOTE_RECORD_FIELDS)
            return Refuse(pFailure, DescribeCheck("record %d of %d: field count is %d, must be %d", r + 1, nRecords,
                                                  nFields, REMOTE_RECORD_FIELDS));
        // Every field except the data bytes is reset for each record.
        work.byCodeType = REMOTE_CODE_NONE;
        work.byRemoteKind = REMOTE_KIND_NONE;
        work.byValue = work.byMode = 0;
        work.strName.Empty();
        for (int nField = 1; nField <= REMOTE_RECORD_FIELDS; ++nField) {
            int nOverCount = 0;
            const CString s = ReadCountedString(file, REMOTE_TEXT_MAX_UNITS, &nOverCount);
            // One over-long field refuses the whole file, even when the rest are fine.
            if (nOverCount > 0)
                return Refuse(pFailure, DescribeCheck("record %d of %d: field %d holds %d characters, more than %d",
                                                      r + 1, nRecords, nField, nOverCount, REMOTE_TEXT_MAX_UNITS));
            // Empty texts are skipped, so an empty field leaves the value that was reset above.
            if (!s.IsEmpty()) ApplyField(nField, s, work);
        }
        arrRemote.Add(work);
    }
    return TRUE;
}

void ParseHexDigits(const CString& strText, BYTE (&abyData)[REMOTE_DATA_BYTES])
{
    // Each character shifts the byte up one digit, so two digits replace it whatever it held: 0xAB
    // with "3C" gives 0xB3, then 0x3C. A bad digit stops the parse after its message box, and the
    // bytes after it keep their earlier values.
    for (int i = 0; i < strText.GetLength() && i / 2 < REMOTE_DATA_BYTES; ++i) {
        const int nDigit = DigitValue(strText[i]);
        if (nDigit < 0) {
            AfxMessageBox(TEXT_INVALID_HEX_DIGIT, MB_OK);
            return;
        }
        BYTE& byCurrent = abyData[i / 2];
        byCurrent = static_cast<BYTE>(byCurrent * 16 + nDigit);
    }
}

BYTE ParseSmallNumber(const CString& strText)
{
    // Only one or two characters are read, and anything above 15 gives 0: "07" gives 7 and "16"
    // gives 0.
    if (strText.GetLength() < 1 || strText.GetLength() > 2) return 0;
    int nValue = 0;
    for (int i = 0; i < strText.GetLength(); ++i) {
        const int nDigit = DigitValue(strText[i]);
        if (nDigit < 0) return 0;
        nValue = nValue * 10 + nDigit;
    }
    return nValue > SMALL_NUMBER_MAX ? 0 : static_cast<BYTE>(nValue);
}

BOOL ReadDataBlock(CFile& file, CString& strName, BYTE (&abyRaw)[REMOTE_BLOCK_RAW_BYTES], LOAD_FAILURE* pFailure)
{
    int nOverCount = 0;
    // The name, the raw size and the raw area come in that order, and each is checked before the
    // next is read.
    strName = ReadCountedString(file, REMOTE_TEXT_MAX_UNITS, &nOverCount);
    if (nOverCount > 0)
        return Refuse(pFailure, DescribeCheck("its name holds %d characters, more than %d", nOverCount,
                                              REMOTE_TEXT_MAX_UNITS));
    if (strName.IsEmpty()) return Refuse(pFailure, "its name is empty or cut off by the end of the file");
    int nRawSize = 0;
    if (!ReadInt32(file, nRawSize)) return Refuse(pFailure, "the file ends before its raw size");
    if (nRawSize != static_cast<int>(REMOTE_BLOCK_RAW_BYTES))
        return Refuse(pFailure, DescribeCheck("raw size is %d bytes, must be %u", nRawSize, REMOTE_BLOCK_RAW_BYTES));
    const UINT nGot = file.Read(abyRaw, REMOTE_BLOCK_RAW_BYTES);
    // The raw area must come whole; a short read refuses the block even though the earlier bytes
    // were written into abyRaw.
    if (nGot < REMOTE_BLOCK_RAW_BYTES)
        return Refuse(pFailure, DescribeCheck("the file ends inside its raw area, after %u of %u bytes", nGot,
                                              REMOTE_BLOCK_RAW_BYTES));
    return TRUE;
}

const char* RemoteCodeTypeName(BYTE byCodeType)
{
    // A value that no word has gives "none".
    return NameOf(byCodeType, CODE_TYPE_WORDS);
}

const char* RemoteKindName(BYTE byRemoteKind)
{
    return NameOf(byRemoteKind, KIND_WORDS);
}

std::vector<const char*> RemoteModeNames(BYTE byMode)
{
    std::vector<const char*> names;
    // The MODE_WORDS names come first, then the none-mark name when that bit is set.
    AppendModeNames(byMode, MODE_WORDS, names);
    AppendModeNames(byMode, NONE_MARK_WORDS, names);
    return names;
}
