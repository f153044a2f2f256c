/*
 * Turns a script's words into JSON requests to the SpringBoard process, whose "cmd" member says
 * what is asked, and its replies into an Answer of a value and a text. The handlers index the
 * words without counting them, so the count must be settled before they run. Requests that only
 * change something give back an empty Answer.
 */
#include "Commands.h"
#include "NumberWord.h"

namespace sim {

Answer activatorCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words[1] == "send") {
        auto handled =
            context.device.send("SpringBoard", {{"cmd", "activator.send"}, {"name", words[2]}});
        return {handled, handled.get<std::string>()};
    }
    auto listeners = context.device.send("SpringBoard", {{"cmd", "activator.list"}});
    std::string text;
    for (const auto& listener : listeners) {
        const auto& icon = listener.at("icon");
        // The name must be a string, while dump() prints the other members as JSON, so strings
        // keep their quotes and a null title reads null. An icon of [29, 29] prints as 29x29.
        text += listener.at("name").get<std::string>() + ": " + listener.at("title").dump() + ", " +
                listener.at("description").dump() + ", group " + listener.at("group").dump() +
                ", icon " +
                (icon.is_array() ? icon.at(0).dump() + "x" + icon.at(1).dump() : "none") + "\n";
    }
    return {listeners, text};
}

Answer brightnessCommand(CommandContext& context) {
    context.device.send("SpringBoard",
                        {{"cmd", "brightness"}, {"level", numberArgument(context.words()[1])}});
    return {};
}

Answer touchCommand(CommandContext& context) {
    const auto& words = context.words();
    // A location takes both coordinates: four words, as in "touch PHASE 10 20", add x 10 and y 20,
    // and otherwise the request has neither.
    bool located = words.size() == 4;
    nlohmann::json request = {{"cmd", "touch"}, {"phase", words[1]}};
    if (located) {
        request["x"] = numberArgument(words[2]);
        request["y"] = numberArgument(words[3]);
    }
    context.device.send("SpringBoard", request);
    return {};
}

Answer switchCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words[1] == "set") {
        context.device.send("SpringBoard", {{"cmd", "switch.set"}, {"state", words[2]}});
        return {};
    }
    auto answer = context.device.send("SpringBoard", {{"cmd", "switch." + words[1]}});
    // Only "state" passes the reply on; other verbs yield null.
    return {words[1] == "state" ? answer : nlohmann::json(), {}};
}

Answer frontCommand(CommandContext& context) {
    const std::string& word = context.words()[1];
    // "none" sends null and "noid" an empty string, so neither word can name an application.
    nlohmann::json application =
        word == "none" ? nlohmann::json() : nlohmann::json(word == "noid" ? "" : word);
    context.device.send("SpringBoard", {{"cmd", "front"}, {"application", application}});
    return {};
}

} // namespace sim
