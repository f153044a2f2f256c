#pragma once

#include <profile/DeviceProfileJSON.h>
#include <support/JSONText.h>

#include <Device/DeviceProfile.h>
#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// The requests halvio makes of its processes, each a struct with its fields, the process that
// serves it and the type of its answer, named once here: halvio builds them and reads their
// answers, the hosts serve them, so neither end spells a request, a field or a reply's key in
// words of its own. On the wire a request is one JSON object, its name under "cmd" and each
// field under its own name; every field is sent, an optional one that is empty as null, and
// only an optional one may be left out. An answer is written the same way: a struct as an object
// of its fields, a list as an array, a table as an object, a word as a string, none as null.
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

// The processes of the device, by the names the device knows them by. A request every process
// serves names none: the device says which one it asks.
inline constexpr const char* kSpringBoard = "SpringBoard";
inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kEveryProcess = nullptr;

// The answer of a request that answers with nothing but what every answer carries.
struct None {
    bool operator==(const None&) const = default;
};

// Whether the listener an event was sent to handled it.
enum class Handling { handled, unhandled };

// A listener Activator has registered, as its list describes it; its icon's size in pixels, when
// it has an icon that is a PNG.
struct Listener {
    std::string name;
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> group;
    std::optional<std::array<std::uint32_t, 2>> icon;
    static constexpr auto fields() {
        return std::tuple{field("name", &Listener::name), field("title", &Listener::title),
                          field("description", &Listener::description),
                          field("group", &Listener::group), field("icon", &Listener::icon)};
    }
    bool operator==(const Listener&) const = default;
};

// Every process answers these.
struct Boot {
    static constexpr const char* name = "boot";
    static constexpr const char* process = kEveryProcess;
    using Answer = None;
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
    static constexpr const char* process = kEveryProcess;
    using Answer = None;
    std::string notification;
    static constexpr auto fields() { return std::tuple{field("name", &Deliver::notification)}; }
};
struct Advance {
    static constexpr const char* name = "advance";
    static constexpr const char* process = kEveryProcess;
    using Answer = None;
    double to = 0;
    static constexpr auto fields() { return std::tuple{field("to", &Advance::to)}; }
};
// Answers only with what every answer carries: the posts, the opened addresses, the timers.
struct Ping {
    static constexpr const char* name = "ping";
    static constexpr const char* process = kEveryProcess;
    using Answer = None;
    static constexpr auto fields() { return std::tuple{}; }
};
// The process aborts, as a crash would end it.
struct Crash {
    static constexpr const char* name = "crash";
    static constexpr const char* process = kEveryProcess;
    using Answer = None;
    static constexpr auto fields() { return std::tuple{}; }
};
// The process ends as a process does; it sends no answer.
struct Quit {
    static constexpr const char* name = "quit";
    static constexpr const char* process = kEveryProcess;
    using Answer = None;
    static constexpr auto fields() { return std::tuple{}; }
};
// The process's part of the device's state, one JSON object. With a first level, SpringBoard
// gives the levels from that one on, and says where they begin; none gives them all.
struct State {
    static constexpr const char* name = "state";
    static constexpr const char* process = kEveryProcess;
    using Answer = nlohmann::json;
    std::optional<std::size_t> levelsFrom;
    static constexpr auto fields() { return std::tuple{field("levelsFrom", &State::levelsFrom)}; }
};

// SpringBoard's.
struct ActivatorSend {
    static constexpr const char* name = "activator.send";
    static constexpr const char* process = kSpringBoard;
    using Answer = Handling;
    std::string listener;
    static constexpr auto fields() { return std::tuple{field("name", &ActivatorSend::listener)}; }
};
struct ActivatorList {
    static constexpr const char* name = "activator.list";
    static constexpr const char* process = kSpringBoard;
    using Answer = std::vector<Listener>;
    static constexpr auto fields() { return std::tuple{}; }
};
struct Brightness {
    static constexpr const char* name = "brightness";
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
    float level = 0;
    static constexpr auto fields() { return std::tuple{field("level", &Brightness::level)}; }
};

enum class TouchPhase { down, move, up, cancel };

// A touch that lifts (up, cancel) has no place; its x and y are not read.
struct Touch {
    static constexpr const char* name = "touch";
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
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
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
    std::optional<std::string> application;
    static constexpr auto fields() { return std::tuple{field("application", &Front::application)}; }
};
struct Lock {
    static constexpr const char* name = "lock";
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
    bool locked = false;
    static constexpr auto fields() { return std::tuple{field("locked", &Lock::locked)}; }
};
struct Orient {
    static constexpr const char* name = "orient";
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
    int orientation = 1;
    static constexpr auto fields() {
        return std::tuple{field("orientation", &Orient::orientation)};
    }
};

enum class SwitchState { on, off, indeterminate };

// The loaded switches' states, by identifier.
struct SwitchStates {
    static constexpr const char* name = "switch.state";
    static constexpr const char* process = kSpringBoard;
    using Answer = std::map<std::string, SwitchState>;
    static constexpr auto fields() { return std::tuple{}; }
};
// No identifier is every loaded switch.
struct SwitchSet {
    static constexpr const char* name = "switch.set";
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
    SwitchState state = SwitchState::on;
    std::optional<std::string> identifier;
    static constexpr auto fields() {
        return std::tuple{field("state", &SwitchSet::state),
                          field("identifier", &SwitchSet::identifier)};
    }
};
struct SwitchAlternate {
    static constexpr const char* name = "switch.alternate";
    static constexpr const char* process = kSpringBoard;
    using Answer = None;
    std::optional<std::string> identifier;
    static constexpr auto fields() {
        return std::tuple{field("identifier", &SwitchAlternate::identifier)};
    }
};

// Settings'. A row is named by its key, identifier or label; "heart" is the pane's button.
// An empty address is Settings' root list.
struct SettingsOpen {
    static constexpr const char* name = "settings.open";
    static constexpr const char* process = kSettings;
    using Answer = std::string;
    std::string url;
    static constexpr auto fields() { return std::tuple{field("url", &SettingsOpen::url)}; }
};
struct SettingsSet {
    static constexpr const char* name = "settings.set";
    static constexpr const char* process = kSettings;
    using Answer = None;
    std::string row;
    std::string value;
    static constexpr auto fields() {
        return std::tuple{field("row", &SettingsSet::row), field("value", &SettingsSet::value)};
    }
};
struct SettingsTap {
    static constexpr const char* name = "settings.tap";
    static constexpr const char* process = kSettings;
    using Answer = None;
    std::string row;
    static constexpr auto fields() { return std::tuple{field("row", &SettingsTap::row)}; }
};
struct SettingsHold {
    static constexpr const char* name = "settings.hold";
    static constexpr const char* process = kSettings;
    using Answer = None;
    std::string row;
    static constexpr auto fields() { return std::tuple{field("row", &SettingsHold::row)}; }
};
// No choice is the sheet's cancel.
struct SheetAnswer {
    static constexpr const char* name = "sheet.answer";
    static constexpr const char* process = kSettings;
    using Answer = None;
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

// A request a process of its own serves: the device sends it to that one.
template <typename Request> constexpr bool servedByOne = Request::process != kEveryProcess;
template <typename Request>
concept OneProcessRequest = HostRequest<Request> && servedByOne<Request>;

// What a process sends back for each request, once its run loop has settled: the answer, or why
// there is none, and what the process did meanwhile. {"ok": true, "result": ANSWER} or
// {"ok": false, "error": TEXT}, with "posts" (the Darwin posts it made), "opened" (the addresses
// it opened), "next" (when its next timer is due, or null) and "now"; a reply to a line that is
// no request carries only "ok" and "error".
struct Reply {
    struct Meanwhile {
        std::vector<std::string> posts;
        std::vector<std::string> opened;
        std::optional<double> next;
        double now = 0;
        bool operator==(const Meanwhile&) const = default;
    };
    bool ok = false;
    nlohmann::json result; // the answer, when ok
    std::string error;     // why there is none, when not
    std::optional<Meanwhile> meanwhile;
    static Reply failed(std::string error) {
        Reply reply;
        reply.error = std::move(error);
        return reply;
    }
    bool operator==(const Reply&) const = default;
};

nlohmann::json encodeReply(const Reply& reply);
// The reply an object carries, or why it is none.
platform::ErrorOr<Reply> decodeReply(nlohmann::json json);

// The words of the enumerations on the wire and in a script.
const char* touchPhaseName(TouchPhase phase);
const char* switchStateName(SwitchState state);
platform::ErrorOr<SwitchState> switchStateNamed(const std::string& word);
const char* handlingName(Handling handling);

namespace detail {
template <typename Value> using FieldsOf = decltype(Value::fields());
template <typename Value>
concept Fielded = std::is_object_v<FieldsOf<Value>>;

// Every overload is declared before any is defined, so that each finds the others.
nlohmann::json encodeValue(TouchPhase phase);
nlohmann::json encodeValue(SwitchState state);
nlohmann::json encodeValue(Handling handling);
nlohmann::json encodeValue(None);
template <typename Value> nlohmann::json encodeValue(const Value& value);
template <typename Value> nlohmann::json encodeValue(const std::optional<Value>& value);
template <typename Value> nlohmann::json encodeValue(const std::vector<Value>& values);
template <typename Value> nlohmann::json encodeValue(const std::map<std::string, Value>& values);
template <Fielded Value> nlohmann::json encodeValue(const Value& value);

platform::ErrorOr<void> decodeValue(const nlohmann::json& json, TouchPhase& phase);
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, SwitchState& state);
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, Handling& handling);
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, None& none);
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, nlohmann::json& value);
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, Value& value);
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, std::optional<Value>& value);
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, std::vector<Value>& values);
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json,
                                    std::map<std::string, Value>& values);
template <Fielded Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, Value& value);

template <typename Value> nlohmann::json encodeValue(const Value& value) {
    return nlohmann::json(value);
}
template <typename Value> nlohmann::json encodeValue(const std::optional<Value>& value) {
    return value ? encodeValue(*value) : nlohmann::json();
}
template <typename Value> nlohmann::json encodeValue(const std::vector<Value>& values) {
    nlohmann::json json = nlohmann::json::array();
    for (const auto& value : values)
        json.push_back(encodeValue(value));
    return json;
}
template <typename Value> nlohmann::json encodeValue(const std::map<std::string, Value>& values) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [key, value] : values)
        json[key] = encodeValue(value);
    return json;
}
template <Fielded Value> nlohmann::json encodeValue(const Value& value) {
    nlohmann::json json = nlohmann::json::object();
    std::apply([&](auto... field) { ((json[field.name] = encodeValue(value.*field.member)), ...); },
               Value::fields());
    return json;
}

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

template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, std::vector<Value>& values) {
    if (!json.is_array())
        return platform::Error{"a list is an array, not " + jsonText(json)};
    values.assign(json.size(), Value{});
    for (std::size_t i = 0; i < json.size(); ++i)
        if (auto read = decodeValue(json[i], values[i]); !read)
            return platform::Error{"element " + std::to_string(i) + ": " + read.error()};
    return {};
}
template <typename Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json,
                                    std::map<std::string, Value>& values) {
    if (!json.is_object())
        return platform::Error{"a table is an object, not " + jsonText(json)};
    values.clear();
    for (const auto& [key, item] : json.items())
        if (auto read = decodeValue(item, values[key]); !read)
            return platform::Error{key + ": " + read.error()};
    return {};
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

// Every field in its place; a missing one that is not optional is an error.
template <typename Value>
platform::ErrorOr<void> decodeFields(const nlohmann::json& json, const char* what, Value& value) {
    platform::ErrorOr<void> result;
    std::apply(
        [&](auto... field) {
            ((result = result ? decodeField(json, what, value.*field.member, field.name) : result),
             ...);
        },
        Value::fields());
    return result;
}

template <Fielded Value>
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, Value& value) {
    if (!json.is_object())
        return platform::Error{"an answer's entry is an object, not " + jsonText(json)};
    return decodeFields(json, "the entry", value);
}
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
    if (result)
        result = detail::decodeFields(json, Request::name, request);
    if (!result)
        return platform::Error{result.error()};
    return request;
}

template <HostRequest Request> nlohmann::json encodeAnswer(const typename Request::Answer& answer) {
    return detail::encodeValue(answer);
}

// The answer a reply's result holds, or why it holds none.
template <HostRequest Request>
platform::ErrorOr<typename Request::Answer> decodeAnswer(nlohmann::json json) {
    if constexpr (std::is_same_v<typename Request::Answer, nlohmann::json>)
        return json;
    typename Request::Answer answer;
    if (auto read = detail::decodeValue(json, answer); !read)
        return platform::Error{std::string("the answer to ") + Request::name + ": " + read.error()};
    return answer;
}

} // namespace sim::request
