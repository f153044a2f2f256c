#include "SpringBoardRole.h"

#include "CommonRequests.h"

#include <PropertyListJSON.h>
#include <Suggest.h>

#include <Activator/LAActivator.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/Backlight.h>
#include <Device/Device.h>
#include <Device/FrontApplication.h>
#include <Device/Recorder.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>
#include <drivers/Flipswitch.h>
#include <drivers/SubstrateLoader.h>
#include <drivers/TouchScreen.h>

#include <algorithm>
#include <vector>

namespace sim {
namespace {

// The width and height of a PNG image from its header, or nothing for other bytes.
nlohmann::json pngSize(const Ref<NSData>& data) {
    if (!data || data->length() < 24 || data->bytes().compare(1, 3, "PNG") != 0)
        return nullptr;
    auto read32 = [&](std::size_t at) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(data->bytes()[at + i]);
        return value;
    };
    return {read32(16), read32(20)};
}

nlohmann::json describeListeners() {
    auto activator = LAActivator::sharedInstance();
    const double scale = platform::Device::profile().scale;
    nlohmann::json listeners = nlohmann::json::array();
    for (const auto& name : activator->availableListenerNames()) {
        auto listener = activator->listenerForName(name);
        auto text = [](const std::optional<std::string>& value) {
            return value ? nlohmann::json(*value) : nlohmann::json();
        };
        listeners.push_back(
            {{"name", name},
             {"title", text(listener->activatorRequiresLocalizedTitleForListenerName(
                           activator.get(), name))},
             {"description", text(listener->activatorRequiresLocalizedDescriptionForListenerName(
                                 activator.get(), name))},
             {"group", text(listener->activatorRequiresLocalizedGroupForListenerName(
                           activator.get(), name))},
             {"icon", pngSize(listener->activatorRequiresSmallIconDataForListenerNameScale(
                          activator.get(), name, &scale))}});
    }
    return listeners;
}

nlohmann::json frameJSON(CGRect frame) {
    return {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
}

// The overlay is the frontmost of the process's windows: SpringBoard's own windows are not
// drawn by the stand-in, so every window here is the tweak's.
nlohmann::json overlayState() {
    auto windows = UIApplication::sharedApplication()->windows();
    if (windows.empty())
        return nullptr;
    const auto& window = windows.back();
    nlohmann::json views = nlohmann::json::array();
    for (const auto& view : window->subviews())
        views.push_back({{"frame", frameJSON(view->frame())},
                         {"color", view->backgroundColor() ? view->backgroundColor()->name() : ""},
                         {"handedOn", {{"moved", view->handedOn().moved}}}});
    return {{"visible", !window->isHidden()},
            {"frame", frameJSON(window->frame())},
            {"alpha", stateNumber(window->alpha())},
            {"level", window->windowLevel()},
            {"key", window->isKeyWindow()},
            {"color", window->backgroundColor() ? window->backgroundColor()->name() : ""},
            {"views", views},
            {"recognizers", window->gestureRecognizers().size()},
            {"windowsShown", windows.size()}};
}

nlohmann::json alertState() {
    const auto& alerts = platform::Recorder::shared().alerts();
    if (alerts.empty())
        return nullptr;
    const auto& alert = alerts.back();
    auto text = [](const std::optional<std::string>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json();
    };
    return {{"title", text(alert.title)},
            {"message", text(alert.message)},
            {"buttons", alert.buttons},
            {"visible", alert.visible},
            {"shown", alerts.size()}};
}

nlohmann::json bannerState() {
    nlohmann::json banners = nlohmann::json::array();
    auto orNull = [](const auto& value) {
        return value ? nlohmann::json(*value) : nlohmann::json();
    };
    for (const auto& banner : platform::Recorder::shared().banners())
        banners.push_back({{"title", orNull(banner.title)},
                           {"message", orNull(banner.message)},
                           {"sectionID", orNull(banner.sectionID)},
                           {"date", orNull(banner.date)},
                           {"lastInterruptDate", orNull(banner.lastInterruptDate)},
                           {"defaultAction", banner.defaultAction},
                           {"feed", banner.feed},
                           {"call", banner.call},
                           {"playLightsAndSirens", banner.playLightsAndSirens}});
    return banners;
}

nlohmann::json frontState() {
    const auto& identifier = platform::FrontApplication::shared().bundleIdentifier();
    return identifier ? nlohmann::json(*identifier) : nlohmann::json();
}

const char* stateName(FSSwitchState state) {
    return state == FSSwitchStateOn ? "on" : state == FSSwitchStateOff ? "off" : "indeterminate";
}

nlohmann::json switchStates() {
    auto& flipswitch = platform::Flipswitch::shared();
    nlohmann::json states = nlohmann::json::object();
    for (const auto& identifier : flipswitch.switchIdentifiers())
        states[identifier] = stateName(*flipswitch.stateForSwitchIdentifier(identifier));
    return states;
}

// The levels from `from` on: one who holds the first ones from an earlier state asks for the rest
// only, so that a state asked for after every line of a long run stays small.
nlohmann::json springBoardState(std::size_t from) {
    const auto& backlight = platform::Backlight::shared();
    const auto& all = backlight.levels();
    nlohmann::json levels = nlohmann::json::array();
    for (std::size_t i = from; i < all.size(); ++i)
        levels.push_back(stateNumber(all[i]));
    const auto& allTimes = backlight.times();
    const auto times = std::vector<double>(
        allTimes.begin() + static_cast<std::ptrdiff_t>(std::min(from, allTimes.size())),
        allTimes.end());
    nlohmann::json events = nlohmann::json::array();
    const auto& record = platform::Recorder::shared();
    for (const auto& event : record.events())
        events.push_back(
            {{"listener", event.listenerName}, {"handled", event.handled}, {"t", event.time}});
    nlohmann::json signals = nlohmann::json::array();
    for (const auto& signal : record.signals())
        signals.push_back({{"application", signal.applicationID}, {"key", signal.key}});
    return {{"brightness", stateNumber(backlight.level())},
            {"levels", levels},
            {"levelTimes", times},
            {"events", events},
            {"signals", signals},
            {"listeners", LAActivator::sharedInstance()->availableListenerNames()},
            {"overlay", overlayState()},
            {"alert", alertState()},
            {"banners", bannerState()},
            {"front", frontState()},
            {"locked", platform::Device::profile().locked},
            {"orientation", platform::Device::profile().orientation},
            {"interfaceOrientation", platform::Device::profile().interfaceOrientation},
            {"touchesToHomeScreen", platform::TouchScreen::shared().touchesToHomeScreen()},
            {"openedURLs", record.openedURLs()},
            {"switch", switchStates()}};
}

// The switches a request names: the one under "identifier", or every loaded one.
std::vector<std::string> requestedSwitches(const nlohmann::json& request) {
    auto identifiers = platform::Flipswitch::shared().switchIdentifiers();
    if (!request.contains("identifier"))
        return identifiers;
    auto identifier = request.at("identifier").get<std::string>();
    if (std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end())
        throw ScriptFailure::device("no switch is loaded under " + identifier);
    return {identifier};
}

FSSwitchState parseSwitchState(const std::string& text) {
    if (text == "on")
        return FSSwitchStateOn;
    if (text == "off")
        return FSSwitchStateOff;
    if (text == "indeterminate")
        return FSSwitchStateIndeterminate;
    throw ScriptFailure::device("a switch state is on, off or indeterminate, not " + text);
}

void addSwitchRequests(HostProtocol& protocol) {
    protocol.on("switch.state", [](const nlohmann::json&) { return switchStates(); });
    protocol.on("switch.set", [](const nlohmann::json& request) {
        auto state = parseSwitchState(request.at("state").get<std::string>());
        for (const auto& identifier : requestedSwitches(request))
            platform::Flipswitch::shared().applyStateForSwitchIdentifier(state, identifier);
        return nlohmann::json();
    });
    protocol.on("switch.alternate", [](const nlohmann::json& request) {
        for (const auto& identifier : requestedSwitches(request))
            platform::Flipswitch::shared().applyAlternateActionForSwitchIdentifier(identifier);
        return nlohmann::json();
    });
}

} // namespace

void addSpringBoardRequests(HostProtocol& protocol) {
    addCommonRequests(protocol, [] {
        platform::Substrate::loadLibrariesFor("com.apple.springboard", "SpringBoard");
        // Flipswitch is itself a Substrate library on a device, so its switches come after.
        platform::Flipswitch::shared().loadSwitches();
    });
    addSwitchRequests(protocol);
    protocol.on("activator.send", [](const nlohmann::json& request) {
        const auto name = request.at("name").get<std::string>();
        auto handled = LAActivator::sharedInstance()->sendEventToListenerNamed(name);
        if (!handled) {
            std::vector<std::string> names;
            for (const auto& listener : describeListeners())
                names.push_back(listener.at("name").get<std::string>());
            auto near = didYouMean(name, names);
            throw ScriptFailure::device("no listener is registered under " + name +
                                        (near.empty() ? "" : "; " + near));
        }
        return nlohmann::json(*handled ? "handled" : "unhandled");
    });
    protocol.on("activator.list", [](const nlohmann::json&) { return describeListeners(); });
    protocol.on("brightness", [](const nlohmann::json& request) {
        platform::Backlight::shared().setDirectly(request.at("level").get<float>());
        return nlohmann::json();
    });
    // A request for the levels from a point on is answered from there, or from the start when
    // there are fewer (the caller's levels were of an earlier start), and says which.
    protocol.on("state", [](const nlohmann::json& request) {
        if (!request.contains("levelsFrom"))
            return springBoardState(0);
        auto from = request.at("levelsFrom").get<std::size_t>();
        if (from > platform::Backlight::shared().levels().size())
            from = 0;
        auto state = springBoardState(from);
        state["levelsFrom"] = from;
        return state;
    });
    protocol.on("touch", [](const nlohmann::json& request) {
        auto& screen = platform::TouchScreen::shared();
        const std::string phase = request.at("phase").get<std::string>();
        CGPoint point{request.value("x", 0.0), request.value("y", 0.0)};
        bool done = phase == "down"   ? screen.down(point)
                    : phase == "move" ? screen.move(point)
                    : phase == "up"   ? screen.up()
                                      : screen.cancel();
        if (!done)
            throw ScriptFailure::device(phase == "down" ? "a finger is already down; touch up first"
                                                        : "no finger is down; touch down first");
        return nlohmann::json();
    });
    protocol.on("front", [](const nlohmann::json& request) {
        const auto& application = request.at("application");
        platform::FrontApplication::shared().change(
            application.is_null() ? std::nullopt : std::optional(application.get<std::string>()));
        return nlohmann::json();
    });
    protocol.on("lock", [](const nlohmann::json& request) {
        platform::Device::mutableProfile().locked = request.at("locked").get<bool>();
        return nlohmann::json();
    });
    protocol.on("orient", [](const nlohmann::json& request) {
        platform::Device::mutableProfile().orient(request.at("orientation").get<int>());
        return nlohmann::json();
    });
}

} // namespace sim
