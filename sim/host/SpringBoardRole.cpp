#include "SpringBoardRole.h"

#include "CommonRequests.h"

#include "../halvio/PropertyListJSON.h"

#include <Activator/LAActivator.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/Backlight.h>
#include <Device/Device.h>
#include <Flipswitch/Flipswitch.h>
#include <GraphicsServices/GraphicsServices.h>
#include <SpringBoard/FrontApplication.h>
#include <SpringBoard/SBBulletinBannerController.h>
#include <Substrate/SubstrateLoader.h>
#include <UIKit/TouchScreen.h>
#include <UIKit/UIAlertView.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIWindow.h>

#include <algorithm>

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

// When each Activator event was delivered, on the virtual clock, in the order of the deliveries
// Activator records.
std::vector<double>& eventTimes() {
    static std::vector<double> times;
    return times;
}

nlohmann::json frameJSON(CGRect frame) {
    return {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
}

// The overlay is the last window the process showed: SpringBoard's own windows are not drawn
// by the stand-in, so every window here is the tweak's.
nlohmann::json overlayState() {
    auto windows = UIWindow::allWindows();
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
    auto alerts = UIAlertView::shownAlerts();
    if (alerts.empty())
        return nullptr;
    const auto& alert = alerts.back();
    auto text = [](const std::optional<std::string>& value) {
        return value ? nlohmann::json(*value) : nlohmann::json();
    };
    return {{"title", text(alert->title())},
            {"message", text(alert->message())},
            {"buttons", alert->numberOfButtons()},
            {"visible", alert->isVisible()},
            {"shown", alerts.size()}};
}

nlohmann::json bannerState() {
    nlohmann::json banners = nlohmann::json::array();
    auto string = [](const Ref<NSString>& value) {
        return value ? nlohmann::json(value->UTF8String()) : nlohmann::json();
    };
    auto date = [](const Ref<NSDate>& value) {
        return value ? nlohmann::json(value->timeIntervalSinceReferenceDate()) : nlohmann::json();
    };
    for (const auto& posting : SBBulletinBannerController::sharedInstance()->postings()) {
        const auto& bulletin = *posting.bulletin;
        banners.push_back({{"title", string(bulletin.title())},
                           {"message", string(bulletin.message())},
                           {"sectionID", string(bulletin.sectionID())},
                           {"date", date(bulletin.date())},
                           {"lastInterruptDate", date(bulletin.lastInterruptDate())},
                           {"defaultAction", bulletin.defaultAction() != nullptr},
                           {"feed", posting.feed},
                           {"call", posting.call},
                           {"playLightsAndSirens", posting.playLightsAndSirens}});
    }
    return banners;
}

nlohmann::json frontState() {
    auto application = platform::FrontApplication::shared().application();
    if (!application)
        return nullptr;
    return application->bundleIdentifier()
               ? nlohmann::json(application->bundleIdentifier()->UTF8String())
               : nlohmann::json("");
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

nlohmann::json springBoardState() {
    const auto& backlight = platform::Backlight::shared();
    nlohmann::json levels = nlohmann::json::array();
    for (float level : backlight.levels())
        levels.push_back(stateNumber(level));
    nlohmann::json events = nlohmann::json::array();
    const auto& deliveries = LAActivator::sharedInstance()->deliveries();
    for (std::size_t i = 0; i < deliveries.size(); ++i)
        events.push_back(
            {{"listener", deliveries[i].listenerName},
             {"handled", deliveries[i].handled},
             {"t", i < eventTimes().size() ? nlohmann::json(eventTimes()[i]) : nlohmann::json()}});
    nlohmann::json signals = nlohmann::json::array();
    for (const auto& signal : platform::GraphicsServices::signals())
        signals.push_back({{"application", signal.applicationID}, {"key", signal.key}});
    return {{"brightness", stateNumber(backlight.level())},
            {"levels", levels},
            {"levelTimes", backlight.times()},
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
            {"openedURLs", UIApplication::sharedApplication()->openedURLs()},
            {"switch", switchStates()}};
}

// The switches a request names: the one under "identifier", or every loaded one.
std::vector<std::string> requestedSwitches(const nlohmann::json& request) {
    auto identifiers = platform::Flipswitch::shared().switchIdentifiers();
    if (!request.contains("identifier"))
        return identifiers;
    auto identifier = request.at("identifier").get<std::string>();
    if (std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end())
        throw HostError{"no switch is loaded under " + identifier};
    return {identifier};
}

FSSwitchState parseSwitchState(const std::string& text) {
    if (text == "on")
        return FSSwitchStateOn;
    if (text == "off")
        return FSSwitchStateOff;
    if (text == "indeterminate")
        return FSSwitchStateIndeterminate;
    throw HostError{"a switch state is on, off or indeterminate, not " + text};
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
        auto handled = LAActivator::sharedInstance()->sendEventToListenerNamed(
            request.at("name").get<std::string>());
        eventTimes().resize(LAActivator::sharedInstance()->deliveries().size(),
                            platform::RunLoop::main().now());
        if (!handled)
            throw HostError{"no listener is registered under " +
                            request.at("name").get<std::string>()};
        return nlohmann::json(*handled ? "handled" : "unhandled");
    });
    protocol.on("activator.list", [](const nlohmann::json&) { return describeListeners(); });
    protocol.on("brightness", [](const nlohmann::json& request) {
        platform::Backlight::shared().setDirectly(request.at("level").get<float>());
        return nlohmann::json();
    });
    protocol.on("state", [](const nlohmann::json&) { return springBoardState(); });
    protocol.on("touch", [](const nlohmann::json& request) {
        auto& screen = platform::TouchScreen::shared();
        const std::string phase = request.at("phase").get<std::string>();
        CGPoint point{request.value("x", 0.0), request.value("y", 0.0)};
        bool done = phase == "down"   ? screen.down(point)
                    : phase == "move" ? screen.move(point)
                    : phase == "up"   ? screen.up()
                                      : screen.cancel();
        if (!done)
            throw HostError{phase == "down" ? "a finger is already down; touch up first"
                                            : "no finger is down; touch down first"};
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
