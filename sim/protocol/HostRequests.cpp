/*
 * Holds the untemplated half of the wire format: the words of the enumerations, the reply around
 * an answer, and the overloads that the header's field-by-field coding calls. A word goes out by
 * indexing its table with the enumerator and comes back by searching the same table, so both
 * directions share one spelling. Input that doesn't fit is returned as an error for the caller to
 * pass on.
 */
#include <protocol/HostRequests.h>

#include <script/Suggest.h>
#include <support/JSONText.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

namespace sim::request {
namespace {

// Position is meaning in these three tables: "up" at index 2 is TouchPhase::up because that is the
// third enumerator. A change to an enumeration's order must be made here too.
constexpr std::array kTouchPhases = {"down", "move", "up", "cancel"};
constexpr std::array kSwitchStates = {"on", "off", "indeterminate"};
constexpr std::array kHandlings = {"handled", "unhandled"};

// The enumerator under a word of its table, whose order is the enumeration's.
template <typename Enumeration, std::size_t Count>
platform::ErrorOr<Enumeration> named(const std::array<const char*, Count>& names,
                                     const std::string& word, const char* what) {
    auto found =
        std::find_if(names.begin(), names.end(), [&](const char* name) { return word == name; });
    if (found != names.end())
        return static_cast<Enumeration>(found - names.begin());
    return platform::Error{std::string(what) + " is " +
                           listNames(std::vector<std::string>(names.begin(), names.end())) +
                           ", not " + word};
}

template <typename Enumeration, std::size_t Count>
platform::ErrorOr<void> decodeNamed(const nlohmann::json& json, Enumeration& value,
                                    const std::array<const char*, Count>& names, const char* what) {
    // Checked first because get<std::string>() throws on any other JSON type, and callers expect a
    // returned error. On either failure value keeps what it held.
    if (!json.is_string())
        return platform::Error{std::string(what) + " is a word, not " + jsonText(json)};
    value = TRY(named<Enumeration>(names, json.get<std::string>(), what));
    return {};
}

} // namespace

// at() throws std::out_of_range for a value outside the enumeration, where plain indexing would
// read past the table.
const char* touchPhaseName(TouchPhase phase) {
    return kTouchPhases.at(static_cast<std::size_t>(phase));
}

const char* switchStateName(SwitchState state) {
    return kSwitchStates.at(static_cast<std::size_t>(state));
}

platform::ErrorOr<SwitchState> switchStateNamed(const std::string& word) {
    return named<SwitchState>(kSwitchStates, word, "a switch state");
}

const char* handlingName(Handling handling) {
    return kHandlings.at(static_cast<std::size_t>(handling));
}

nlohmann::json encodeReply(const Reply& reply) {
    nlohmann::json json = {{"ok", reply.ok}};
    if (reply.ok)
        json["result"] = reply.result;
    else
        json["error"] = reply.error;
    if (const auto& meanwhile = reply.meanwhile) {
        json["posts"] = meanwhile->posts;
        json["opened"] = meanwhile->opened;
        // Goes through encodeValue so that an empty optional, no timer due, is written as null.
        json["next"] = detail::encodeValue(meanwhile->next);
        json["now"] = meanwhile->now;
    }
    return json;
}

platform::ErrorOr<Reply> decodeReply(nlohmann::json json) {
    if (!json.is_object() || !json.contains("ok") || !json.at("ok").is_boolean())
        return platform::Error{"a reply is an object saying \"ok\" true or false"};
    Reply reply;
    // A result is read only from a successful reply and an error only from a failed one; if the
    // matching key is absent, the member keeps its empty default.
    reply.ok = json.at("ok").get<bool>();
    // Moved out, not copied: a state is the largest answer, asked for after every line.
    if (auto result = json.find("result"); reply.ok && result != json.end())
        reply.result = std::move(*result);
    if (auto error = json.find("error"); !reply.ok && error != json.end())
        TRY(detail::decodeValue(*error, reply.error));
    // "posts" stands for the whole group: without it meanwhile stays empty, and with it "opened"
    // and "now" must be there too. "next" may be left out, since it is optional.
    if (!json.contains("posts"))
        return reply;
    auto& meanwhile = reply.meanwhile.emplace(Reply::Meanwhile{});
    TRY(detail::decodeField(json, "a reply", meanwhile.posts, "posts"));
    TRY(detail::decodeField(json, "a reply", meanwhile.opened, "opened"));
    TRY(detail::decodeField(json, "a reply", meanwhile.next, "next"));
    TRY(detail::decodeField(json, "a reply", meanwhile.now, "now"));
    return reply;
}

namespace detail {

// Without this overload and those for TouchPhase and SwitchState, the header's general template
// would write the enumerator as a number, which decodeNamed refuses.
nlohmann::json encodeValue(Handling handling) {
    return handlingName(handling);
}
nlohmann::json encodeValue(None) {
    return nullptr;
}

platform::ErrorOr<void> decodeValue(const nlohmann::json& json, Handling& handling) {
    return decodeNamed(json, handling, kHandlings, "a listener's handling");
}

platform::ErrorOr<void> decodeValue(const nlohmann::json& json, None&) {
    if (!json.is_null())
        return platform::Error{"none is null, not " + jsonText(json)};
    return {};
}

// Takes the JSON as it stands, whatever its type, null included.
platform::ErrorOr<void> decodeValue(const nlohmann::json& json, nlohmann::json& value) {
    value = json;
    return {};
}

nlohmann::json encodeValue(TouchPhase phase) {
    return touchPhaseName(phase);
}
nlohmann::json encodeValue(SwitchState state) {
    return switchStateName(state);
}

platform::ErrorOr<void> decodeValue(const nlohmann::json& json, TouchPhase& phase) {
    return decodeNamed(json, phase, kTouchPhases, "a touch phase");
}

platform::ErrorOr<void> decodeValue(const nlohmann::json& json, SwitchState& state) {
    return decodeNamed(json, state, kSwitchStates, "a switch state");
}

// decode runs this before reading the fields, so a misspelt key is named itself: {"cmd":
// "advance", "too": 5} gives "advance has no field too", not a complaint that "to" is missing.
platform::ErrorOr<void> checkKeys(const nlohmann::json& json, const char* request,
                                  std::initializer_list<const char*> fields) {
    for (const auto& item : json.items()) {
        const std::string& key = item.key();
        bool known = key == "cmd" || std::any_of(fields.begin(), fields.end(),
                                                 [&](const char* name) { return key == name; });
        if (!known)
            return platform::Error{std::string(request) + " has no field " + key};
    }
    return {};
}

} // namespace detail
} // namespace sim::request
