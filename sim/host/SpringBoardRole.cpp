
/*
 * Answers requests about SpringBoard by passing each one to the shared platform object concerned:
 * the backlight, Activator, Flipswitch, the touch screen, the front application or the device
 * profile. No state is held here; the state request reads those objects and the recorder afresh
 * and gathers them into one JSON object. The start function loads the Substrate libraries and then
 * the switches, and what the listener and switch requests find depends on what is registered by
 * the time they come. Unknown listeners, unknown switches and touches out of order come back as
 * device errors.
 */
#include <host/SpringBoardRole.h>

#include <host/CommonRequests.h>
#include <protocol/DeviceState.h>

#include <defaults/PropertyListJSON.h>
#include <script/Suggest.h>

#include <Activator/LAActivator.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/Backlight.h>
#include <Device/Device.h>
#include <Device/FrontApplication.h>
#include <Device/Recorder.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIKitDriver.h>
#include <UIKit/UIWindow.h>
#include <drivers/Flipswitch.h>
#include <drivers/SubstrateLoader.h>
#include <drivers/TouchScreen.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {
namespace {

// The width and height of a PNG image from its header, or nothing for other bytes.
std::optional<std::array<std::uint32_t, 2>> pngSize(const Ref<NSData>& data) {
    // The height's last byte is at 23, so 24 bytes are the least that can be read. The letters sit
    // at 1 to 3, after the signature's first byte, and null data counts as no image.
    if (!data || data->length() < 24 || data->bytes().compare(1, 3, "PNG") != 0)
        return std::nullopt;
    auto read32 = [&](std::size_t at) {
        uint32_t value = 0;
        // PNG stores numbers with the highest byte first, so each step moves the value up by one
        // byte: 0, 0, 1, 2 gives 258. The cast to an unsigned byte matters, since a signed char of
        // 0x80 or more would widen to a negative number and set all the higher bits.
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(data->bytes()[at + i]);
        return value;
    };
    // Width and height are the first two fields of the header chunk, after 8 bytes of signature, 4
    // of length and 4 of chunk type.
    return std::array{read32(16), read32(20)};
}

request::ActivatorList::Answer describeListeners() {
    auto activator = LAActivator::sharedInstance();
    // A named variable because the icon call below takes the scale by address.
    const double scale = platform::Device::profile().scale;
    request::ActivatorList::Answer listeners;
    for (const auto& name : activator->availableListenerNames()) {
        // Used without a null check: the name has just come from the same activator's list. The
        // icon is reported only by its size, or as nothing when the listener gives no PNG.
        auto listener = activator->listenerForName(name);
        listeners.push_back(
            {name, listener->activatorRequiresLocalizedTitleForListenerName(activator.get(), name),
             listener->activatorRequiresLocalizedDescriptionForListenerName(activator.get(), name),
             listener->activatorRequiresLocalizedGroupForListenerName(activator.get(), name),
             pngSize(listener->activatorRequiresSmallIconDataForListenerNameScale(activator.get(),
                                                                                  name, &scale))});
    }
    return listeners;
}

// The order is x, y, width, height, and readers of the state depend on it.
nlohmann::json frameJSON(CGRect frame) {
    return {frame.origin.x, frame.origin.y, frame.size.width, frame.size.height};
}

// The overlay is the frontmost of the process's windows: SpringBoard's own windows are not
// drawn by the stand-in, so every window here is the tweak's.
nlohmann::json overlayState() {
    auto windows = UIApplication::sharedApplication()->windows();
    if (windows.empty())
        return nullptr;
    // Taken whether or not it is hidden: visible reports that, and null is kept for a process
    // without windows. A window or view without a background colour shows an empty name.
    const auto& window = windows.back();
    nlohmann::json views = nlohmann::json::array();
    for (const auto& view : window->subviews())
        views.push_back({{"frame", frameJSON(view->frame())},
                         {"color", view->backgroundColor() ? view->backgroundColor()->name() : ""},
                         {"handedOn", {{"moved", platform::UIKitDriver::handedOn(*view).moved}}}});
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
    // The newest alert is shown even after it is gone, with visible telling which; shown counts
    // all those recorded, so a second alert with the same text can still be noticed.
    const auto& alert = alerts.back();
    // Keeps a missing text apart from an empty one: the first becomes null, the second "".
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
    // Generic because the fields need not share a type: it takes whatever can be tested and
    // dereferenced to a value JSON can hold.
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

// Null stands for no identifier, so it cannot be mistaken for an application's name.
nlohmann::json frontState() {
    const auto& identifier = platform::FrontApplication::shared().bundleIdentifier();
    return identifier ? nlohmann::json(*identifier) : nlohmann::json();
}

// Whatever is neither on nor off is reported as indeterminate.
request::SwitchState stateOf(FSSwitchState state) {
    return state == FSSwitchStateOn    ? request::SwitchState::on
           : state == FSSwitchStateOff ? request::SwitchState::off
                                       : request::SwitchState::indeterminate;
}

request::SwitchStates::Answer switchStates() {
    auto& flipswitch = platform::Flipswitch::shared();
    request::SwitchStates::Answer states;
    // The state is dereferenced unchecked, which relies on Flipswitch having one for each
    // identifier it lists.
    for (const auto& identifier : flipswitch.switchIdentifiers())
        states[identifier] = stateOf(*flipswitch.stateForSwitchIdentifier(identifier));
    return states;
}

// The levels from `from` on: one who holds the first ones from an earlier state asks for the rest
// only, so that a state asked for after every line of a long run stays small.
nlohmann::json springBoardState(std::size_t from) {
    const auto& backlight = platform::Backlight::shared();
    const auto& all = backlight.levels();
    nlohmann::json levels = nlohmann::json::array();
    // With five levels and a start of 3, the levels at 3 and 4 are sent. A start at or past the
    // end sends an empty array.
    for (std::size_t i = from; i < all.size(); ++i)
        levels.push_back(stateNumber(all[i]));
    const auto& allTimes = backlight.times();
    // The start is clamped to this list's own size, because an iterator moved past the end would
    // be undefined behaviour if there were fewer times than the start asks for.
    const auto times = std::vector<double>(
        allTimes.begin() + static_cast<std::ptrdiff_t>(std::min(from, allTimes.size())),
        allTimes.end());
    nlohmann::json events = nlohmann::json::array();
    const auto& record = platform::Recorder::shared();
    // Events and signals are sent whole each time; only the levels and their times can be asked
    // for from a point on.
    for (const auto& event : record.events())
        events.push_back(
            {{"listener", event.listenerName}, {"handled", event.handled}, {"t", event.time}});
    nlohmann::json signals = nlohmann::json::array();
    for (const auto& signal : record.signals())
        signals.push_back({{"application", signal.applicationID}, {"key", signal.key}});
    using Key = DeviceState;
    // Switches go through the encoder of the switch request's own answer, so they have the same
    // form in the state as there.
    return {{Key::kBrightness, stateNumber(backlight.level())},
            {Key::kLevels, levels},
            {Key::kLevelTimes, times},
            {Key::kEvents, events},
            {Key::kSignals, signals},
            {Key::kListeners, LAActivator::sharedInstance()->availableListenerNames()},
            {Key::kOverlay, overlayState()},
            {Key::kAlert, alertState()},
            {Key::kBanners, bannerState()},
            {Key::kFront, frontState()},
            {Key::kLocked, platform::Device::profile().locked},
            {Key::kOrientation, platform::Device::profile().orientation},
            {Key::kInterfaceOrientation, platform::Device::profile().interfaceOrientation},
            {Key::kTouchesToHomeScreen, platform::TouchScreen::shared().touchesToHomeScreen()},
            {Key::kOpenedURLs, record.openedURLs()},
            {Key::kSwitch, request::encodeAnswer<request::SwitchStates>(switchStates())}};
}

// The switches a request names: the one it identifies, or every loaded one.
LineResult<std::vector<std::string>>
requestedSwitches(const std::optional<std::string>& identifier) {
    // No name with no switch loaded gives an empty list, not an error, and the request then
    // succeeds without doing anything. A name that is not loaded is an error.
    auto identifiers = platform::Flipswitch::shared().switchIdentifiers();
    if (!identifier)
        return identifiers;
    if (std::find(identifiers.begin(), identifiers.end(), *identifier) == identifiers.end())
        return LineError::device("no switch is loaded under " + *identifier);
    return std::vector<std::string>{*identifier};
}

// The reverse of stateOf. Indeterminate leaves the switch and shares the final return, so every
// path returns a value.
FSSwitchState switchState(request::SwitchState state) {
    switch (state) {
    case request::SwitchState::on:
        return FSSwitchStateOn;
    case request::SwitchState::off:
        return FSSwitchStateOff;
    case request::SwitchState::indeterminate:
        break;
    }
    return FSSwitchStateIndeterminate;
}

void addSwitchRequests(HostProtocol& protocol) {
    protocol.on<request::SwitchStates>([](const request::SwitchStates&) { return switchStates(); });
    // The identifiers are settled before the first switch is changed, so an unknown name changes
    // none. Without a name, the one state is applied to every loaded switch in turn.
    protocol.on<request::SwitchSet>([](const request::SwitchSet& set) -> LineResult<request::None> {
        for (const auto& identifier : TRY(requestedSwitches(set.identifier)))
            platform::Flipswitch::shared().applyStateForSwitchIdentifier(switchState(set.state),
                                                                         identifier);
        return request::None{};
    });
    protocol.on<request::SwitchAlternate>(
        [](const request::SwitchAlternate& alternate) -> LineResult<request::None> {
            for (const auto& identifier : TRY(requestedSwitches(alternate.identifier)))
                platform::Flipswitch::shared().applyAlternateActionForSwitchIdentifier(identifier);
            return request::None{};
        });
}

// The phase was read once, from the script's word; here it is only carried out.
bool touch(const request::Touch& touch) {
    // The result tells whether the touch fitted: false for a down means that a finger was already
    // there, and false for the others that none was. The caller words its error by that.
    auto& screen = platform::TouchScreen::shared();
    switch (touch.phase) {
    case request::TouchPhase::down:
        return screen.down({touch.x, touch.y});
    case request::TouchPhase::move:
        return screen.move({touch.x, touch.y});
    case request::TouchPhase::up:
        return screen.up();
    case request::TouchPhase::cancel:
        break;
    }
    return screen.cancel();
}

} // namespace

void addSpringBoardRequests(HostProtocol& protocol) {
    addCommonRequests(protocol, [] {
        platform::Substrate::loadLibrariesFor("com.apple.springboard", "SpringBoard");
        // Flipswitch is itself a Substrate library on a device, so its switches come after.
        platform::Flipswitch::shared().loadSwitches();
    });
    addSwitchRequests(protocol);
    protocol.on<request::ActivatorSend>(
        [](const request::ActivatorSend& send) -> LineResult<request::Handling> {
            // The result has two layers. An empty one means that no listener has the name, which
            // is an error; a false one means that the listener was there and did not handle the
            // event, which is an ordinary answer.
            auto handled = LAActivator::sharedInstance()->sendEventToListenerNamed(send.listener);
            if (!handled) {
                // Registered names are gathered only on failure, to suggest the nearest one.
                std::vector<std::string> names;
                for (const auto& listener : describeListeners())
                    names.push_back(listener.name);
                auto near = didYouMean(send.listener, names);
                return LineError::device("no listener is registered under " + send.listener +
                                         (near.empty() ? "" : "; " + near));
            }
            return *handled ? request::Handling::handled : request::Handling::unhandled;
        });
    protocol.on<request::ActivatorList>(
        [](const request::ActivatorList&) { return describeListeners(); });
    protocol.on<request::Brightness>([](const request::Brightness& brightness) {
        platform::Backlight::shared().setDirectly(brightness.level);
        return request::None{};
    });
    // A request for the levels from a point on is answered from there, or from the start when
    // there are fewer (the caller's levels were of an earlier start), and says which.
    protocol.on<request::State>([](const request::State& request) {
        // Without a start the answer carries every level and no levelsFrom key.
        if (!request.levelsFrom)
            return springBoardState(0);
        auto from = *request.levelsFrom;
        // A start equal to the count is kept, as that caller merely has nothing new to fetch. With
        // five levels, 5 gives an empty array and 6 gives all five from 0.
        if (from > platform::Backlight::shared().levels().size())
            from = 0;
        auto state = springBoardState(from);
        // Set after the check above, so the caller learns the start really used and can tell
        // whether to append the levels or replace its own.
        state[DeviceState::kLevelsFrom] = from;
        return state;
    });
    protocol.on<request::Touch>([](const request::Touch& request) -> LineResult<request::None> {
        if (!touch(request))
            return LineError::device(request.phase == request::TouchPhase::down
                                         ? "a finger is already down; touch up first"
                                         : "no finger is down; touch down first");
        return request::None{};
    });
    protocol.on<request::Front>([](const request::Front& front) {
        platform::FrontApplication::shared().change(front.application);
        return request::None{};
    });
    protocol.on<request::Lock>([](const request::Lock& lock) {
        platform::Device::mutableProfile().locked = lock.locked;
        return request::None{};
    });
    protocol.on<request::Orient>([](const request::Orient& orient) {
        // Goes through the profile's own method, where the lock is a plain field; the state
        // reports a device and an interface orientation.
        platform::Device::mutableProfile().orient(orient.orientation);
        return request::None{};
    });
}

} // namespace sim
