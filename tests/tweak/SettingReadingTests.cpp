/*
 * Stores one value under one settings key, boots the device and judges the reading by what the
 * tweak then does. The parameter carries the stored object and the number it should read as;
 * expectRead picks the helper for that key, which sends a key event and looks at the outcome, such
 * as a brightness level, a closing overlay or a notice. The setting has to be in place before
 * boot, and the helpers rely on the defaults of the keys that are not stored.
 */
#include "tweak/OverlayFixture.h"

#include <Device/Recorder.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace {

// What the tweak must make of a stored value, by its key's type: a boolean key its truth, a
// real key its single-precision value, "alertStyle" its integer value cut to 32 bits.
struct Reading {
    const char* name;
    const char* key;
    id stored;
    // One type serves all the keys: 0 or 1 stands for a boolean, and expectRead narrows the number
    // to float or to 32 bits where the key calls for it.
    double reads;
    friend void PrintTo(const Reading& reading, std::ostream* out) { *out << reading.name; }
};

// Has to match the end of the "HVDisable-" keys in the table below, since expectListed brings this
// app to the front.
constexpr const char* kListedApp = "com.example.game";

} // namespace

class SettingReadingTest : public OverlayTest, public ::testing::WithParamInterface<Reading> {
  protected:
    // Each key is seen through what it changes, so that a reading of the wrong type (an
    // integer where a real belongs, say) shows in what the tweak does.
    void expectRead(const std::string& key, double reads) {
        // Steps start from 0.5 and are not capped, so an Increment of 2 is expected to give 2.5.
        // With forceMode on, a step is five times the default 0.05, giving 0.75 instead of 0.55. A
        // key not named in this chain falls to the last branch and is taken for an app's listing,
        // so a new key needs a branch of its own.
        if (key == "Increment")
            expectStep(0.5f + static_cast<float>(reads));
        else if (key == "forceMode")
            expectStep(0.5f + (reads != 0 ? 5.0f : 1.0f) * 0.05f);
        else if (key == "lumaStep")
            EXPECT_EQ(send(kUp), reads != 0);
        else if (key == "enabled")
            EXPECT_EQ(send(kWindow), reads != 0);
        else if (key == "autoDismiss")
            expectTimer(reads != 0 ? std::optional<double>(5.0) : std::nullopt);
        else if (key == "dismissTime")
            expectTimer(static_cast<double>(static_cast<float>(reads)));
        else if (key == "setAlpha")
            expectAlpha(static_cast<float>(reads));
        else if (key == "alertStyle")
            expectNotice(static_cast<std::int32_t>(reads));
        else if (key == "landscape")
            expectSwipe(reads != 0);
        else
            expectListed(reads != 0);
    }

  private:
    void expectStep(float level) {
        ASSERT_EQ(send(kUp), true);
        // Comparing the whole list also fails if the step sets the level more than once. The match
        // is exact, so the expected sum is worked out in single precision as well.
        EXPECT_EQ(levels(), std::vector<float>{level});
    }
    // The overlay on iOS 8 closes by itself at the dismiss time, and not a moment before.
    void expectTimer(std::optional<double> seconds) {
        ASSERT_EQ(send(kWindow), true);
        // With no timer expected, the wait runs far past the default of 5 seconds.
        if (!seconds) {
            wait(600);
            EXPECT_TRUE(overlayShown()) << "no dismiss timer";
            return;
        }
        // Brackets the closing time by a millisecond on each side: for 2.5 the overlay must still
        // be there at 2.499 s and be gone at 2.501 s.
        wait(*seconds - 0.001);
        EXPECT_TRUE(overlayShown()) << "closed before " << *seconds << " s";
        wait(0.002);
        EXPECT_FALSE(overlayShown()) << "still shown after " << *seconds << " s";
    }
    void expectAlpha(float alpha) {
        ASSERT_EQ(send(kWindow), true);
        ASSERT_TRUE(overlay());
        // The float is widened, not rounded back: 0.35 becomes about 0.34999999404, so an alpha
        // kept in double precision throughout would not match.
        EXPECT_EQ(overlay()->alpha(), static_cast<double>(alpha));
    }
    // Both outcomes are checked for every style: 2 gives an alert and no banner, 1 a banner and no
    // alert, and others, such as 3 or -1, neither.
    void expectNotice(std::int32_t style) {
        ASSERT_EQ(send(kWindow), true);
        EXPECT_EQ(lastAlert().has_value(), style == 2);
        EXPECT_EQ(platform::Recorder::shared().banners().size(), style == 1 ? 1u : 0u);
    }
    // 20 points to the right and 30 up: horizontal mode takes the 20, vertical the 30.
    void expectSwipe(bool horizontal) {
        ASSERT_EQ(send(kWindow), true);
        touchDown(100, 300);
        touchMove(120, 270);
        EXPECT_EQ(levels(), std::vector<float>{
                                0.5f + static_cast<float>(horizontal ? 20 / 200.0 : -30 / -300.0)});
    }
    void expectListed(bool listed) {
        // The app must be in front before the key is sent, because a listed app shows itself by
        // the event being left unhandled.
        front(kListedApp);
        EXPECT_EQ(send(kWindow), !listed);
    }
};

TEST_P(SettingReadingTest, EachSettingIsReadAsItsKeysType) {
    const auto& reading = GetParam();
    // iOS 8.2: the dismiss timer is armed there, and the banner controller exists.
    profile.setRelease("8.2");
    // These two keys are seen through a brightness step, and lumaStep is off by default, so the
    // step would otherwise be refused whatever the stored value.
    if (std::string(reading.key) == "Increment" || std::string(reading.key) == "forceMode")
        setSetting("lumaStep", boolean(true));
    setSetting(reading.key, reading.stored);
    boot();
    expectRead(reading.key, reading.reads);
}

// The less obvious rows pin the conversions. For alertStyle, 1.75 is cut to 1, and 4294967298,
// which is 2^32 + 2, keeps only its low 32 bits and reads as 2. For boolean keys, 0.5 is true
// because it is not zero, where a detour through an integer would make it false. Numbers stored as
// booleans count as 0 or 1 under real and integer keys.
INSTANTIATE_TEST_SUITE_P(
    Keys, SettingReadingTest,
    ::testing::Values(Reading{"IncrementReal", "Increment", real(0.25), 0.25},
                      Reading{"IncrementSmallReal", "Increment", real(0.013), 0.013},
                      Reading{"IncrementInteger", "Increment", integer(2), 2},
                      Reading{"IncrementBoolean", "Increment", boolean(true), 1},
                      Reading{"DismissTimeReal", "dismissTime", real(2.5), 2.5},
                      Reading{"DismissTimeSmallReal", "dismissTime", real(0.75), 0.75},
                      Reading{"DismissTimeInteger", "dismissTime", integer(3), 3},
                      Reading{"SetAlphaReal", "setAlpha", real(0.35), 0.35},
                      Reading{"SetAlphaInteger", "setAlpha", integer(1), 1},
                      Reading{"SetAlphaBoolean", "setAlpha", boolean(false), 0},
                      Reading{"AlertStyleAlert", "alertStyle", integer(2), 2},
                      Reading{"AlertStyleBanner", "alertStyle", integer(1), 1},
                      Reading{"AlertStyleReal", "alertStyle", real(2.0), 2},
                      Reading{"AlertStyleRealFraction", "alertStyle", real(1.75), 1},
                      Reading{"AlertStyleLow32Bits", "alertStyle", integer(4294967298LL), 2},
                      Reading{"AlertStyleBoolean", "alertStyle", boolean(true), 1},
                      Reading{"AlertStyleNone", "alertStyle", integer(3), 3},
                      Reading{"AlertStyleNegative", "alertStyle", integer(-1), -1},
                      Reading{"LumaStepBoolean", "lumaStep", boolean(true), 1},
                      Reading{"LumaStepInteger", "lumaStep", integer(7), 1},
                      Reading{"LumaStepReal", "lumaStep", real(0.5), 1},
                      Reading{"LumaStepRealZero", "lumaStep", real(0.0), 0},
                      Reading{"ForceModeBoolean", "forceMode", boolean(true), 1},
                      Reading{"ForceModeInteger", "forceMode", integer(1), 1},
                      Reading{"ForceModeRealZero", "forceMode", real(0.0), 0},
                      Reading{"AutoDismissInteger", "autoDismiss", integer(2), 1},
                      Reading{"EnabledInteger", "enabled", integer(1), 1},
                      Reading{"EnabledReal", "enabled", real(0.5), 1},
                      Reading{"LandscapeInteger", "landscape", integer(3), 1},
                      Reading{"LandscapeRealZero", "landscape", real(0.0), 0},
                      Reading{"ListedBoolean", "HVDisable-com.example.game", boolean(true), 1},
                      Reading{"ListedInteger", "HVDisable-com.example.game", integer(1), 1},
                      Reading{"ListedRealZero", "HVDisable-com.example.game", real(0.0), 0}),
    [](const auto& info) { return std::string(info.param.name); });
