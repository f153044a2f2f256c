/*
 * Checks how sim::Release is read from text, how releases are ordered, and which one a device
 * profile stands at, whether the profile names a release or only a cf number.
 */
#include <profile/Release.h>

#include <Device/DeviceProfile.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using sim::Release;

TEST(ReleaseTest, ParsesReleaseNumbersAndRefusesAnythingElse) {
    // Parts left out are 0, so 9 equals 9.0.0. A part has an upper bound, which 1000 is beyond,
    // and a number too long for an integer must be refused, not wrapped round.
    const std::pair<const char*, std::optional<Release>> cases[] = {
        {"9.3", Release{9, 3, 0}}, {"10.3.1", Release{10, 3, 1}},
        {"9", Release{9, 0, 0}},   {"0.0", Release{0, 0, 0}},
        {"", std::nullopt},        {"9.", std::nullopt},
        {".3", std::nullopt},      {"9..3", std::nullopt},
        {"9.3.1.2", std::nullopt}, {"-9.3", std::nullopt},
        {"+9.3", std::nullopt},    {"9.a", std::nullopt},
        {" 9.3", std::nullopt},    {"9.3 ", std::nullopt},
        {"1000.0", std::nullopt},  {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, release] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Release::parse(text), release);
    }
    // Ordered by number: as text, "10.0" would come before "9.3".
    EXPECT_LT(*Release::parse("9.3"), *Release::parse("10.0"));
    EXPECT_LT(*Release::parse("8.4"), *Release::parse("8.4.1"));
}

TEST(ReleaseTest, ADeviceGivenByItsNumberStandsAtTheNewestReleaseItReaches) {
    // 1240.09 falls just short of the 1240.10 of 9.0 and so stands at 8.4. A number below the
    // whole table gives 0.0, and one far above it gives 13.0.
    const std::pair<double, const char*> cases[] = {
        {1240.10, "9.0"}, {1241.00, "9.0"}, {1240.09, "8.4"},
        {847.20, "7.0"},  {1.0, "0.0"},     {99999, "13.0"},
    };
    for (const auto& [cf, release] : cases) {
        SCOPED_TRACE(cf);
        platform::DeviceProfile profile;
        profile.cfVersion = cf;
        // Gives text such as "cf 1240.100000", which is no release number, so the answer has to
        // come from cfVersion.
        profile.release = "cf " + std::to_string(cf);
        EXPECT_EQ(Release::ofProfile(profile).text(), release);
    }
    platform::DeviceProfile named;
    ASSERT_TRUE(named.setRelease("10.3"));
    EXPECT_EQ(Release::ofProfile(named).text(), "10.3");
}
} // namespace
