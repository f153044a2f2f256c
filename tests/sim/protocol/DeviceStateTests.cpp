#include <protocol/DeviceState.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The page finds every key of the state under the constant's own name, and no two names lead to
// one key: a key the page looked up under a name of its own would be a second spelling of it.
TEST(DeviceStateTest, ThePageFindsEveryKeyUnderItsOwnName) {
    const auto names = sim::DeviceState::names();
    std::set<std::string> keys;
    for (const auto& [name, key] : names.items()) {
        ASSERT_TRUE(key.is_string()) << name;
        EXPECT_TRUE(keys.insert(key.get<std::string>()).second) << key;
    }
    EXPECT_EQ(names.at("overlay"), sim::DeviceState::kOverlay);
    EXPECT_EQ(names.at("springBoardPreferences"), "springboardPrefs");
    EXPECT_EQ(names.at("openedURLs"), "openedURLs");
    // Taken out by the device before anyone sees the state.
    EXPECT_FALSE(keys.count(sim::DeviceState::kLevelsFrom));
}

} // namespace
