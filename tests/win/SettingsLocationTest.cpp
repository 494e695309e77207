/*
 * ChooseSettingsLocation gets an application-data folder and a callback telling whether a path
 * exists, and returns a write path and a read path. The cases vary which of the current and legacy
 * files exist. In each case the write path is the current file under the folder, and the read path
 * is the legacy file only when it alone exists. An empty folder leaves the legacy path for both.
 */
#include "win/SettingsLocation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const CString APPDATA("C:\\Users\\op\\AppData\\Roaming");
const CString CURRENT("C:\\Users\\op\\AppData\\Roaming\\Pelorun\\plr_bl.sav");
const CString LEGACY(SETTINGS_LEGACY_PATH);

struct LOCATION_CASE {
    const char* label;
    std::vector<CString> existing;
    CString expectedRead;
};

class SettingsLocation : public ::testing::TestWithParam<LOCATION_CASE> {};

} // namespace

TEST_P(SettingsLocation, WritesInAppDataAndReadsTheOldFileOnlyWhileItIsTheOnlyOne)
{
    // The callback answers from the case's set, so no file on disk is touched.
    const std::set<CString> existing(GetParam().existing.begin(), GetParam().existing.end());
    const SETTINGS_LOCATION location =
        ChooseSettingsLocation(APPDATA, [&](const CString& path) { return existing.count(path) > 0; });
    EXPECT_EQ(location.strWritePath.ToUtf8(), CURRENT.ToUtf8());
    EXPECT_EQ(location.strReadPath.ToUtf8(), GetParam().expectedRead.ToUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLocation,
    ::testing::Values(LOCATION_CASE{"neither", {}, CURRENT},
                      LOCATION_CASE{"only_the_old_one", {LEGACY}, LEGACY},
                      LOCATION_CASE{"only_the_new_one", {CURRENT}, CURRENT},
                      LOCATION_CASE{"both", {CURRENT, LEGACY}, CURRENT}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(SettingsLocationFolder, AFolderWithATrailingSeparatorGetsNoSecond)
{
    // A folder ending in a separator must give the same path as one without.
    const SETTINGS_LOCATION location = ChooseSettingsLocation(APPDATA + CString("\\"), [](const CString&) { return false; });
    EXPECT_EQ(location.strWritePath.ToUtf8(), CURRENT.ToUtf8());
}

TEST(SettingsLocationFolder, WithoutAnAppDataFolderTheOldPlaceIsAllThereIs)
{
    const SETTINGS_LOCATION location = ChooseSettingsLocation(CString(), [](const CString&) { return false; });
    EXPECT_EQ(location.strWritePath.ToUtf8(), LEGACY.ToUtf8());
    EXPECT_EQ(location.strReadPath.ToUtf8(), LEGACY.ToUtf8());
}

#ifdef _WIN32
TEST(SettingsLocationFolder, TheUsersPlaceIsUnderAppData)
{
    const CString appData = UserAppDataFolder();
    ASSERT_FALSE(appData.IsEmpty());
    const SETTINGS_LOCATION location = UserSettingsLocation();
    EXPECT_EQ(location.strWritePath.Left(appData.GetLength()).ToUtf8(), appData.ToUtf8());
    EXPECT_EQ(location.strWritePath.Right(19).ToUtf8(), "\\Pelorun\\plr_bl.sav");
}
#endif
