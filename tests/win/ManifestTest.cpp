// What the programs' manifest (win/pelorun.manifest) asks of Windows, read
// as text on the machine that builds it: drawn at each monitor's scale,
// today's common controls, long paths, the systems it is made for, and no
// administrator rights. (That each program carries it: ProgramResourcesTest_win32.cpp.)
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string Manifest()
{
    std::ifstream in(PELORUN_MANIFEST_FILE);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of the first <tag ...>text</tag>, empty when there is none.
std::string ElementText(const std::string& xml, const std::string& tag)
{
    std::smatch match;
    const std::regex element("<" + tag + "(\\s[^>]*)?>([^<]*)</" + tag + ">");
    return std::regex_search(xml, match, element) ? match[2].str() : std::string();
}

// Every <tag .../> whose attributes include each of the given name="value".
int CountElements(const std::string& xml, const std::string& tag, const std::vector<std::string>& attributes)
{
    int n = 0;
    const std::regex element("<" + tag + "\\s([^>]*)/?>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it) {
        const std::string found = (*it)[1].str();
        bool bAll = true;
        for (const std::string& attribute : attributes) bAll = bAll && found.find(attribute) != std::string::npos;
        n += bAll ? 1 : 0;
    }
    return n;
}

TEST(Manifest, IsReadable)
{
    const std::string xml = Manifest();
    ASSERT_FALSE(xml.empty());
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u);
}

TEST(Manifest, DrawsAtEachMonitorsScaleWithPerMonitorV2First)
{
    const std::string xml = Manifest();
    EXPECT_EQ(ElementText(xml, "dpiAwareness"), "PerMonitorV2, PerMonitor");
    // Read by the systems before Windows 10 1607, which know no dpiAwareness.
    EXPECT_EQ(ElementText(xml, "dpiAware"), "true/pm");
}

TEST(Manifest, IsLongPathAware)
{
    EXPECT_EQ(ElementText(Manifest(), "longPathAware"), "true");
}

TEST(Manifest, AsksForCommonControlsSix)
{
    EXPECT_EQ(CountElements(Manifest(), "assemblyIdentity",
                            {"name=\"Microsoft.Windows.Common-Controls\"", "version=\"6.0.0.0\"",
                             "publicKeyToken=\"6595b64144ccf1df\""}),
              1);
}

TEST(Manifest, RunsAsTheUserWhoStartsIt)
{
    EXPECT_EQ(CountElements(Manifest(), "requestedExecutionLevel", {"level=\"asInvoker\""}), 1);
}

TEST(Manifest, NamesWindowsSevenToElevenAndNothingElse)
{
    const std::string xml = Manifest();
    std::set<std::string> ids;
    const std::regex supported("<supportedOS\\s+Id=\"(\\{[^}]*\\})\"");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), supported); it != std::sregex_iterator(); ++it) {
        ids.insert((*it)[1].str());
    }
    const std::set<std::string> expected{
        "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",  // 7
        "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",  // 8
        "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",  // 8.1
        "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",  // 10 and 11
    };
    EXPECT_EQ(ids, expected);
}

} // namespace
