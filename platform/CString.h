#pragma once
// UTF-16 text with value semantics. Paths and output cross into the rest of
// the system as UTF-8; the operator's texts are written in the source as
// UTF-8 literals and converted once when a CString is made from them.
#include <string>
#include <string_view>

class CString {
public:
    CString() = default;
    CString(const char* utf8);                 // NOLINT: implicit, like the texts it replaces
    CString(std::string_view utf8);            // NOLINT
    CString(const char16_t* units);            // NOLINT
    CString(std::u16string units) : m_units(std::move(units)) {}  // NOLINT

    static CString FromUtf8(std::string_view utf8);
    // printf-style formatting; the result is taken as UTF-8.
    static CString Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // A file name as the system gives it: any bytes. Those that are not
    // UTF-8 are carried one unit each as U+DC80 ... U+DCFF, lone low
    // surrogates that valid UTF-8 never yields, so ToPathBytes gives the very
    // same bytes back and a file is opened by the name it has. As text
    // (ToUtf8) such a unit reads as U+FFFD.
    static CString FromPathBytes(std::string_view bytes);
    std::string ToPathBytes() const;

    std::string ToUtf8() const;
    const std::u16string& Units() const { return m_units; }

    int GetLength() const { return static_cast<int>(m_units.size()); }
    bool IsEmpty() const { return m_units.empty(); }
    void Empty() { m_units.clear(); }
    char16_t GetAt(int index) const { return m_units[static_cast<size_t>(index)]; }
    char16_t operator[](int index) const { return GetAt(index); }

    // <0, 0, >0 like strcmp; NoCase folds ASCII letters only, which is what
    // the file-name and header checks compare.
    int Compare(const CString& other) const;
    int CompareNoCase(const CString& other) const;

    // Position of the first occurrence at or after start, or -1.
    int Find(const CString& sub, int start = 0) const;
    int Find(char16_t unit, int start = 0) const;
    int ReverseFind(char16_t unit) const;

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;

    void AppendUnit(char16_t unit) { m_units.push_back(unit); }
    CString& operator+=(const CString& other) { m_units += other.m_units; return *this; }
    friend CString operator+(CString a, const CString& b) { a += b; return a; }

    friend bool operator==(const CString& a, const CString& b) { return a.m_units == b.m_units; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator<(const CString& a, const CString& b) { return a.m_units < b.m_units; }

private:
    std::u16string m_units;
};

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view units);

// How much of text a writer that gets it piece by piece may convert now:
// all of it, less a multi-byte sequence begun at its end that the next
// piece may complete. A broken sequence is not held back.
size_t Utf8CompleteLength(std::string_view text);
