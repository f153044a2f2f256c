/*
 * Changes the backlight by one step for each Activator event that passes the checks.
 * activatorReceiveEvent tests the held lumaStep setting, the enabled key read afresh from the
 * file, and appDisabled, then hands the level it read to step. The remaining methods give
 * Activator the texts and icon to show for the listener.
 */
#include <StepListeners/BrightnessListener.h>

#include <Core/BacklightAccess.h>
#include <Core/ListenerIcons.h>
#include <Core/ProcessState.h>
#include <Core/SettingsFile.h>
#include <Core/SystemVersion.h>

namespace halvio {
namespace {
constexpr const char* kUpListenerName = "com.tovalde.brightnesslistener.up";
constexpr float kForceSteps = 5.0f;
} // namespace

void BrightnessListener::activatorReceiveEvent(LAActivator*, LAEvent* event) {
    // With lumaStep off the event is left unhandled, before the backlight or the settings file is
    // read.
    if (!tweakSettings.lumaStep)
        return;
    const float level = readBacklightLevel();
    if (!extensionEnabledInFile() || appDisabled)
        return;
    step(level);
    event->setHandled(true);
    if (isIOS8Release())
        writeSpringBoardBacklightLevel(level);
}

// The target is set as computed, unclamped; only a level that already stood at the end before
// the step is put back to it, by a second set.
void BrightnessListener::step(float level) const {
    // With Increment 0.05 and forceMode on, a step is 5 * 0.05 = 0.25, so a level of 0.5 goes to
    // 0.75 or 0.25; with forceMode off it goes to 0.55 or 0.45.
    const float increment = tweakSettings.Increment;
    if (status_ == 0) {
        setBacklightLevel(level + (tweakSettings.forceMode ? kForceSteps * increment : increment));
        // Tests the level before the step: 0.98 is set to 1.03 and gets no second set, while 1.0
        // is set to 1.05 and then back to 1.0.
        if (level >= 1.0f)
            setBacklightLevel(1.0f);
    } else {
        setBacklightLevel(tweakSettings.forceMode ? level + (-kForceSteps) * increment
                                                  : level - increment);
        if (level <= 0.0f)
            setBacklightLevel(0.0f);
    }
}

std::optional<std::string>
BrightnessListener::activatorRequiresLocalizedTitleForListenerName(LAActivator*,
                                                                   const std::string& name) {
    // Any name other than the up listener's gets the text for down.
    return name == kUpListenerName ? "Brightness Up" : "Brightness Down";
}

std::optional<std::string>
BrightnessListener::activatorRequiresLocalizedDescriptionForListenerName(LAActivator*,
                                                                         const std::string& name) {
    return name == kUpListenerName ? "Turns the screen brightness up."
                                   : "Turns the screen brightness down.";
}

std::optional<std::string>
BrightnessListener::activatorRequiresLocalizedGroupForListenerName(LAActivator*,
                                                                   const std::string&) {
    return "Halvio Pro2";
}

Ref<NSData> BrightnessListener::activatorRequiresSmallIconDataForListenerNameScale(
    LAActivator*, const std::string&, const double* scale) {
    return listenerIconData("HVIcon", scale);
}

} // namespace halvio
