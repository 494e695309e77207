#include "platform/CString.h"

#include <gtest/gtest.h>

#include <string>

TEST(CString, KeepsChineseTextThroughUtf8AndUtf16)
{
    const CString text("主机升级成功.");
    EXPECT_EQ(text.GetLength(), 7);
    EXPECT_EQ(text.GetAt(0), u'主');
    EXPECT_EQ(text.ToUtf8(), "主机升级成功.");
    EXPECT_EQ(CString(u"主机升级成功."), text);
}

TEST(CString, SurrogatePairsAndBrokenUtf8)
{
    const CString emoji("a\xF0\x9F\x98\x80z");
    EXPECT_EQ(emoji.GetLength(), 4);  // one code point, two units
    EXPECT_EQ(emoji.ToUtf8(), "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(CString("a\xE4\xB8").ToUtf8(), "a\xEF\xBF\xBD");  // cut-off sequence
    EXPECT_EQ(CString("\xFF").GetAt(0), 0xFFFD);
}

TEST(CString, CompareNoCaseFoldsAsciiOnly)
{
    EXPECT_EQ(CString("jv").CompareNoCase("JV"), 0);
    EXPECT_EQ(CString("For Jv Update Files").CompareNoCase("FOR JV UPDATE FILES"), 0);
    EXPECT_NE(CString("FOR JV UPDATE FILE").CompareNoCase("FOR JV UPDATE FILES"), 0);
    EXPECT_NE(CString("jv").Compare("JV"), 0);
}

TEST(CString, FindAndParts)
{
    const CString name("Prolific USB-to-Serial Comm Port (ttyUSB0)");
    EXPECT_EQ(name.Find(" ("), 32);
    EXPECT_EQ(name.Find("Prolific"), 0);
    EXPECT_EQ(name.Find("prolific"), -1);
    EXPECT_EQ(name.Find(u')'), name.GetLength() - 1);
    EXPECT_EQ(name.Left(8), CString("Prolific"));
    EXPECT_EQ(name.Mid(34, 7), CString("ttyUSB0"));
    EXPECT_EQ(name.Right(3), CString("B0)"));
    EXPECT_EQ(CString("a.b.JV").ReverseFind(u'.'), 3);
    EXPECT_EQ(CString("abc").Mid(5), CString());
    EXPECT_EQ(CString("abc").Left(-1), CString());
}

TEST(CString, Format)
{
    EXPECT_EQ(CString::Format("COM%d", 12), CString("COM12"));
    EXPECT_EQ(CString::Format("err=%lx", 0x7aUL), CString("err=7a"));
    const std::string longText(400, 'x');
    EXPECT_EQ(CString::Format("%s!", longText.c_str()).GetLength(), 401);
}

// A Linux file name is bytes; those that are not UTF-8 must survive the trip
// through CString unchanged, or the file could not be opened by its name.
TEST(CString, PathBytesComeBackUnchanged)
{
    const std::string names[] = {
        "\xFF.JV",                   // a byte that never starts UTF-8
        "/tmp/\x80\x80/a.dat",       // continuation bytes alone
        "a\xE4\xB8",                 // a sequence cut off by the end
        "\xE4\xB8.JV",               // ... and by the next character
        "\xC0\xAF.JV",               // overlong '/'
        "\xED\xB2\x80.JV",           // an encoded surrogate, as U+DC80 would be
        "\xF4\x90\x80\x80",          // above U+10FFFF
        "\xF0\x9F\x98\x80\xFF",      // a pair, then a stray byte
        "/数据/主机.JV",              // valid UTF-8 stays text
        "",
    };
    for (const std::string& name : names) {
        const CString path = CString::FromPathBytes(name);
        EXPECT_EQ(path.ToPathBytes(), name) << name;
        // Shown as text, every stray byte is one replacement character.
        const std::string shown = path.ToUtf8();
        EXPECT_EQ(CString::FromPathBytes(shown).ToPathBytes(), shown) << name;
        EXPECT_EQ(CString(shown).ToUtf8(), shown) << name << ": the text is valid UTF-8";
    }
    EXPECT_EQ(CString::FromPathBytes("/数据/主机.JV"), CString("/数据/主机.JV"));
    EXPECT_EQ(CString::FromPathBytes("\xFF.JV").ToUtf8(), "\xEF\xBF\xBD.JV");
    EXPECT_EQ(CString::FromPathBytes("a\xF0\x9F\x98\x80z").GetLength(), 4);
}

// A console writer gets the log in pieces that may end inside a character.
TEST(CString, Utf8CompleteLengthHoldsBackOnlyACharacterBegunAtTheEnd)
{
    const struct {
        std::string text;
        size_t nComplete;
    } cases[] = {
        {"", 0},
        {"ok\n", 3},
        {"主机", 6},
        {"主\xE6", 3},                 // 机's first byte
        {"主\xE6\x9C", 3},             // and its second
        {"a\xF0\x9F\x98", 1},          // three of a four-byte character
        {"a\xF0\x9F\x98\x80", 5},
        {"a\xC3", 1},
        {"a\xFF", 2},                  // no lead byte: broken, not held back
        {"\x80\x80\x80\x80", 4},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8CompleteLength(c.text), c.nComplete) << c.text;
}
