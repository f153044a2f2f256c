#pragma once

#include <profile/DeviceProfileJSON.h>

#include <Device/DeviceProfile.h>
#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

// The requests halvio makes of its processes, each a struct with its fields, named once here:
// halvio builds them and the hosts serve them, so neither end spells a request or a field in
// words of its own. On the wire a request is one JSON object, its name under "cmd" and each
// field under its own name; every field is sent, an optional one that is empty as null, and
// only an optional one may be left out.
namespace sim {

// The descriptor a host speaks to halvio on. Standard output and error are the device's console:
// whatever a loaded library prints there is shown to the person driving the device, never taken
// for an answer.
inline constexpr int kProtocolDescriptor = 3;

// The one line a host sends unasked: a fatal signal struck it, and it waits to be let go (by a
// SIGCONT to the thread named) while halvio reads that thread's stack.
// {"crashed": {"signal": N, "thread": TID}}
inline constexpr const char* kCrashNotice = "crashed";

} // namespace sim

namespace sim::request {

// A pointer to a request's field.
template <typename Request, typename Value> using Member = Value Request::*;

template <typename Request, typename Value> struct Field {
    const char* name;
    Member<Request, Value> member;
};

template <typename Request, typename Value>
constexpr Field<Request, Value> field(const char* name, Member<Request, Value> member) {
    return {name, member};
}

// Every process answers these.
struct Boot {
    static constexpr const char* name = "boot";
    std::string root;
    platform::DeviceProfile profile;
    double now = 0;
    static constexpr auto fields() {
        return std::tuple{field("root", &Boot::root), field("profile", &Boot::profile),
                          field("now", &Boot::now)};
    }
};
// A Darwin post from elsewhere on the device.
struct Deliver {
    static constexpr const char* name = "deliver";
    std::string notification;
    static constexpr auto fields() { return std::tuple{field("name", &Deliver::notification)}; }
};
struct Advance {
    static constexpr const char* name = "advance";
    double to = 0;
    static constexpr auto fields() { return std::tuple{field("to", &Advance::to)}; }
};
// Answers only with what every answer carries: the posts, the opened addresses, the timers.
struct Ping {
    static constexpr const char* name = "ping";
    static constexpr auto fields() { return std::tuple{}; }
};
// The process aborts, as a crash would end it.
struct Crash {
    static constexpr const char* name = "crash";
    static constexpr auto fields() { return std::tuple{}; }
};
// The process ends as a process does; it sends no answer.
struct Quit {
    static constexpr const char* name = "quit";
    static constexpr auto fields() { return std::tuple{}; }
};
// The process's part of the device's state, one JSON object. With a first level, SpringBoard
// gives the levels from that one on, and says where they begin; none gives them all.
struct State {
    static constexpr const char* name = "state";
    std::optional<std::size_t> levelsFrom;
    static constexpr auto fields() { return std::tuple{field("levelsFrom", &State::levelsFrom)}; }
};

// SpringBoard's.
struct ActivatorSend {
    static constexpr const char* name = "activator.send";
    std::string listener;
    static constexpr auto fields() { return std::tuple{field("name", &ActivatorSend::listener)}; }
};
struct ActivatorList {
    static constexpr const char* name = "activator.list";
    static constexpr auto fields() { return std::tuple{}; }
};
struct Brightness {
    static constexpr const char* name = "brightness";
    float level = 0;
    static constexpr auto fields() { return std::tuple{field("level", &Brightness::level)}; }
};

enum class TouchPhase { down, move, up, cancel };

// A touch that lifts (up, cancel) has no place; its x and y are not read.
struct Touch {
    static constexpr const char* name = "touch";
    TouchPhase phase = TouchPhase::down;
    double x = 0;
    double y = 0;
    static constexpr auto fields() {
        return std::tuple{field("phase", &Touch::phase), field("x", &Touch::x),
                          field("y", &Touch::y)};
    }
};
// No application is the home screen; an empty identifier is an application without one.
struct Front {
    static constexpr const char* name = "front";
    std::optional<std::string> application;
    static constexpr auto fields() { return std::tuple{field("application", &Front::application)}; }
};
struct Lock {
    static constexpr const char* name = "lock";
    bool locked = false;
    static constexpr auto fields() { return std::tuple{field("locked", &Lock::locked)}; }
};
struct Orient {
    static constexpr const char* name = "orient";
    int orientation = 1;
    static constexpr auto fields() {
        return std::tuple{field("orientation", &Orient::orientation)};
    }
};

enum class SwitchState { on, off, indeterminate };

// The loaded switches' states, by identifier.
struct SwitchStates {
    static constexpr const char* name = "switch.state";
    static constexpr auto fields() { return std::tuple{}; }
};
// No identifier is every loaded switch.
struct SwitchSet {
    static constexpr const char* name = "switch.set";
    SwitchState state = SwitchState::on;
    std::optional<std::string> identifier;
    static constexpr auto fields() {
        return std::tuple{field("state", &SwitchSet::state),
                          field("identifier", &SwitchSet::identifier)};
    }
};
struct SwitchAlternate {
    static constexpr const char* name = "switch.alternate";
    std::optional<std::string> identifier;
    static constexpr auto fields() {
        return std::tuple{field("identifier", &SwitchAlternate::identifier)};
    }
};

// Settings'. A row is named by its key, identifier or label; "heart" is the pane's button.
// An empty address is Settings' root list.
struct SettingsOpen {
    static constexpr const char* name = "settings.open";
    std::string url;
    static constexpr auto fields() { return std::tuple{field("url", &SettingsOpen::url)}; }
};
struct SettingsSet {
    static constexpr const char* name = "settings.set";
    std::string row;
    std::string value;
    static constexpr auto fields() {
        return std::tuple{field("row", &SettingsSet::row), field("value", &SettingsSet::value)};
    }
};
struct SettingsTap {
    static constexpr const char* name = "settings.tap";
    std::string row;
    static constexpr auto fields() { return std::tuple{field("row", &SettingsTap::row)}; }
};
struct SettingsHold {
    static constexpr const char* name = "settings.hold";
    std::string row;
    static constexpr auto fields() { return std::tuple{field("row", &SettingsHold::row)}; }
};
// No choice is the sheet's cancel.
struct SheetAnswer {
    static constexpr const char* name = "sheet.answer";
    std::optional<std::string> choice;
    static constexpr auto fields() { return std::tuple{field("choice", &SheetAnswer::choice)}; }
};

// The one list of requests; a name is taken once.
template <typename... Requests> struct List {
    static constexpr bool namesUnique() {
        const std::string_view names[] = {Requests::name...};
        for (std::size_t i = 0; i < sizeof...(Requests); ++i)
            for (std::size_t j = i + 1; j < sizeof...(Requests); ++j)
                if (names[i] == names[j])
                    return false;
        return true;
    }
    template <typename Request> static constexpr bool holds() {
        return (std::is_same_v<Request, Requests> || ...);
    }
};
using All = List<Boot, Deliver, Advance, Ping, Crash, Quit, State, ActivatorSend, ActivatorList,
                 Brightness, Touch, Front, Lock, Orient, SwitchStates, SwitchSet, SwitchAlternate,
                 SettingsOpen, SettingsSet, SettingsTap, SettingsHold, SheetAnswer>;
static_assert(All::namesUnique(), "two requests under one name");

template <typename Request>
concept HostRequest = All::holds<Request>();

// The words of the enumerations on the wire and in a script.
const char* touchPhaseName(TouchPhase phase);
platform::ErrorOr<TouchPhase> touchPhaseNamed(const std::string& word);
const char* switchStateName(SwitchState state);
platform::ErrorOr<SwitchState> switchStateNamed(const std::string& word);

namespace detail {
nlohmann::json encodeValue(TouchPhase phase);
nlohmann::json encodeValue(SwitchState state);
template <typename Value> nlohmann::json encodeValue(const Value& value) {
    return nlohmann::json(value);
}
template <typename Value> nlohmann::json encodeValue(const std::optional<Value>& value) {
    return value ? encodeValue(*value) : nlohmann::json();
}

platform::ErrorOr<void> decodeValue(const nlohmann::json& json, TouchPhase& phase);
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, SwitchState& state);
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, Value& value) {
    try {
        json.get_to(value);
        return {};
    } catch (const nlohmann::json::exception& error) {
        return platform::Error{error.what()};
    }
}
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, std::optional<Value>& value) {
    if (json.is_null()) {
        value.reset();
        return {};
    }
    value.emplace();
    return decodeValue(json, *value);
}

template <typename Value> inline constexpr bool isOptional = false;
template <typename Value> inline constexpr bool isOptional<std::optional<Value>> = true;

template <typename Value>
platform::ErrorOr<void> decodeField(const nlohmann::json& json, const char* request, Value& value,
                                    const char* field) {
    auto found = json.find(field);
    if (found == json.end() && isOptional<Value>)
        return decodeValue(nullptr, value);
    if (found == json.end())
        return platform::Error{std::string(request) + " is missing its field " + field};
    if (auto read = decodeValue(*found, value); !read)
        return platform::Error{std::string(request) + "'s " + field + ": " + read.error()};
    return {};
}

// Refuses a key that is neither "cmd" nor one of the request's fields.
platform::ErrorOr<void> checkKeys(const nlohmann::json& json, const char* request,
                                  std::initializer_list<const char*> fields);
} // namespace detail

template <HostRequest Request> nlohmann::json encode(const Request& request) {
    nlohmann::json json = {{"cmd", Request::name}};
    std::apply(
        [&](auto... field) {
            ((json[field.name] = detail::encodeValue(request.*field.member)), ...);
        },
        Request::fields());
    return json;
}

// The request an object carries, or why it is none: a field missing, of the wrong type, or one
// the request does not have.
template <HostRequest Request> platform::ErrorOr<Request> decode(const nlohmann::json& json) {
    Request request;
    platform::ErrorOr<void> result = std::apply(
        [&](auto... field) { return detail::checkKeys(json, Request::name, {field.name...}); },
        Request::fields());
    std::apply(
        [&](auto... field) {
            ((result = result ? detail::decodeField(json, Request::name, request.*field.member,
                                                    field.name)
                              : result),
             ...);
        },
        Request::fields());
    if (!result)
        return platform::Error{result.error()};
    return request;
}

} // namespace sim::request
