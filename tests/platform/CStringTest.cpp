#include "platform/CString.h"

#include <gtest/gtest.h>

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
