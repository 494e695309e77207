// The Windows window's resource script against the dialog table both
// windows are built from: caption, font, size, and every control's id,
// kind, text, place and styles, in order.
#include "dialog/DialogTemplate.h"
#include "dialog/Resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One control statement as parsed. The keyword is its first word. className and the leading styles
// are set only for CONTROL. styles gathers every '|' token: the leading ones first, then those of
// each field after the rectangle.
struct RC_CONTROL {
    std::string keyword;
    std::string text;
    int nId = 0;
    std::string className;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::vector<std::string> styles;
};

// The DIALOGEX header's id and rectangle, the CAPTION and FONT values, and the controls in script
// order.
struct RC_DIALOG {
    int nId = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string caption;
    std::string fontFace;
    int nPointSize = 0;
    std::vector<RC_CONTROL> controls;
};

// Carriage returns are stripped too, so CRLF lines read with getline still compare; an all-blank
// string gives an empty one, since first is npos.
std::string Trim(const std::string& s)
{
    const size_t first = s.find_first_not_of(" \t\r");
    const size_t last = s.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : s.substr(first, last - first + 1);
}

// Splits at commas outside quotes.
std::vector<std::string> Fields(const std::string& s)
{
    // Starting with one empty field makes a line without commas one field, and a trailing comma an
    // empty last field. Quotes stay in the field for Unquote: ` "OK", 1, 7` gives "\"OK\"", "1"
    // and "7".
    std::vector<std::string> out(1);
    bool bQuoted = false;
    for (const char c : s) {
        if (c == '"') bQuoted = !bQuoted;
        if (c == ',' && !bQuoted) {
            out.emplace_back();
            continue;
        }
        out.back() += c;
    }
    for (std::string& field : out) field = Trim(field);
    return out;
}

// Strips one enclosing pair only when both ends are quotes; a lone quote comes back unchanged.
std::string Unquote(const std::string& s)
{
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

// "A | B | NOT C": the tokens; a NOT removes a default, written as "NOT C".
std::vector<std::string> Styles(const std::string& s)
{
    // Only '|' splits, so "WS_TABSTOP | NOT WS_BORDER" gives "WS_TABSTOP" and "NOT WS_BORDER";
    // empty tokens are dropped.
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string token;
    while (std::getline(in, token, '|')) {
        token = Trim(token);
        if (!token.empty()) out.push_back(token);
    }
    return out;
}

// Fields are taken by position: the text unless EDITTEXT or LISTBOX, the id, for CONTROL the class
// and a style field, then x, y, cx, cy. Ids must be numbers, since std::stoi throws on a symbol.
// `CONTROL "",20,"msctls_progress32",PBS_SMOOTH,7,80,200,10` gives text "", id 20, that class,
// style PBS_SMOOTH and the rectangle 7,80,200,10.
RC_CONTROL ParseControl(const std::string& line)
{
    RC_CONTROL control;
    const size_t nSpace = line.find_first_of(" \t");
    control.keyword = line.substr(0, nSpace);
    std::vector<std::string> f = Fields(line.substr(nSpace));
    size_t i = 0;
    // EDITTEXT and LISTBOX carry no text.
    if (control.keyword != "EDITTEXT" && control.keyword != "LISTBOX") control.text = Unquote(f[i++]);
    control.nId = std::stoi(f[i++]);
    if (control.keyword == "CONTROL") {
        control.className = Unquote(f[i++]);
        control.styles = Styles(f[i++]);
    }
    control.x = std::stoi(f[i++]);
    control.y = std::stoi(f[i++]);
    control.cx = std::stoi(f[i++]);
    control.cy = std::stoi(f[i++]);
    // Each field after the rectangle is a style list, extended ones included, so `EDITTEXT
    // 5,7,7,100,14,ES_READONLY | NOT WS_BORDER,WS_EX_STATICEDGE` ends with three tokens.
    for (; i < f.size(); ++i) {
        for (const std::string& style : Styles(f[i])) control.styles.push_back(style);
    }
    return control;
}

// A file that cannot be opened records a non-fatal failure and yields an empty RC_DIALOG, which
// then fails the comparisons.
RC_DIALOG ParseDialog(const std::string& path)
{
    RC_DIALOG dialog;
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::string line;
    bool bInDialog = false;
    bool bInControls = false;
    // Matches only a numeric id and four numbers, as in "100 DIALOGEX 0, 0, 320, 200"; with a
    // symbolic id the dialog is never entered.
    const std::regex header(R"(^(\d+)\s+DIALOGEX\s+(\d+),\s*(\d+),\s*(\d+),\s*(\d+)\s*$)");
    while (std::getline(in, line)) {
        line = Trim(line);
        std::smatch m;
        if (std::regex_match(line, m, header)) {
            bInDialog = true;
            dialog.nId = std::stoi(m[1]);
            dialog.x = std::stoi(m[2]);
            dialog.y = std::stoi(m[3]);
            dialog.cx = std::stoi(m[4]);
            dialog.cy = std::stoi(m[5]);
        } else if (!bInDialog || line.empty()) {
            continue;
        } else if (line.rfind("CAPTION ", 0) == 0) {
            dialog.caption = Unquote(Trim(line.substr(8)));
        } else if (line.rfind("FONT ", 0) == 0) {
            // Point size first, face second; any later FONT fields are ignored.
            const std::vector<std::string> f = Fields(line.substr(5));
            dialog.nPointSize = std::stoi(f[0]);
            dialog.fontFace = Unquote(f[1]);
        } else if (line == "BEGIN") {
            bInControls = true;
        } else if (line == "END") {
            break;
        } else if (bInControls) {
            dialog.controls.push_back(ParseControl(line));
        }
    }
    return dialog;
}

// A kind missing here makes at() throw. The progress bar is a generic CONTROL, so its class is
// checked on its own.
const std::map<CONTROL_KIND, std::string> kKeywords = {
    {CTRL_DEFAULT_BUTTON, "DEFPUSHBUTTON"}, {CTRL_PUSH_BUTTON, "PUSHBUTTON"}, {CTRL_LIST_BOX, "LISTBOX"},
    {CTRL_STATIC_LEFT, "LTEXT"},           {CTRL_EDIT, "EDITTEXT"},           {CTRL_GROUP_BOX, "GROUPBOX"},
    {CTRL_AUTO_CHECK_BOX, "AUTOCHECKBOX"}, {CTRL_PROGRESS, "CONTROL"},
};

// The script's words for the table's styles.
const std::map<DWORD, std::string> kStyleWords = {
    {CS_TABSTOP, "WS_TABSTOP"},      {CS_DISABLED, "WS_DISABLED"},          {CS_READONLY, "ES_READONLY"},
    {CS_VSCROLL, "WS_VSCROLL"},      {CS_NOSEL, "LBS_NOSEL"},               {CS_NO_INTEGRAL, "LBS_NOINTEGRALHEIGHT"},
    {CS_STATIC_EDGE, "WS_EX_STATICEDGE"}, {CS_CENTER_VERT, "SS_CENTERIMAGE"}, {CS_SMOOTH, "PBS_SMOOTH"},
};

// A control with a sunken edge has no border besides; these keywords
// would give it one by default. Push buttons are tab stops by default.
bool IsDefaultRemoved(const RC_CONTROL& control, const std::string& word)
{
    // True only for that token on those two keywords. Such tokens are left out before comparing,
    // while any other NOT token stays and fails, as no table word has NOT.
    return word == "NOT WS_BORDER" && (control.keyword == "EDITTEXT" || control.keyword == "LISTBOX");
}

} // namespace

TEST(ResourceScript, DialogHeaderIsTheTables)
{
    const RC_DIALOG dialog = ParseDialog(PELORUN_RESOURCE_SCRIPT);
    const DLG_TEMPLATE& table = PelorunDialogTemplate();
    EXPECT_EQ(dialog.nId, table.nId);
    EXPECT_EQ(dialog.caption, table.pszCaption);
    EXPECT_EQ(dialog.fontFace, table.pszFontFace);
    EXPECT_EQ(dialog.nPointSize, table.nPointSize);
    EXPECT_EQ((std::vector<int>{dialog.x, dialog.y, dialog.cx, dialog.cy}),
              (std::vector<int>{table.x, table.y, table.cx, table.cy}));
}

TEST(ResourceScript, EveryControlIsTheTablesInItsOrder)
{
    const RC_DIALOG dialog = ParseDialog(PELORUN_RESOURCE_SCRIPT);
    const DLG_TEMPLATE& table = PelorunDialogTemplate();
    // A count mismatch stops here, before the loop could index past the shorter list.
    ASSERT_EQ(dialog.controls.size(), table.controls.size());
    for (size_t i = 0; i < table.controls.size(); ++i) {
        const DLG_CONTROL& want = table.controls[i];
        const RC_CONTROL& got = dialog.controls[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + got.keyword + " " + std::to_string(got.nId) + ")");
        EXPECT_EQ(got.nId, want.nId);
        EXPECT_EQ(got.keyword, kKeywords.at(want.kind));
        if (want.kind == CTRL_PROGRESS) {
            EXPECT_EQ(got.className, "msctls_progress32");
        }
        // EDITTEXT and LISTBOX never get text, so the table's text for them has to be empty.
        EXPECT_EQ(got.text, want.pszText);
        EXPECT_EQ((std::vector<int>{got.x, got.y, got.cx, got.cy}),
                  (std::vector<int>{want.x, want.y, want.cx, want.cy}));
        // Sorting both sides ignores the script's order, but a repeated word, or one absent from
        // kStyleWords, fails. For example, CS_TABSTOP | CS_READONLY expects ES_READONLY and
        // WS_TABSTOP.
        std::vector<std::string> expected;
        for (const auto& [bit, word] : kStyleWords) {
            if (want.dwStyle & bit) expected.push_back(word);
        }
        std::vector<std::string> actual;
        for (const std::string& word : got.styles) {
            if (!IsDefaultRemoved(got, word)) actual.push_back(word);
        }
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected);
    }
}
