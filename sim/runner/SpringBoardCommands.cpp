#include <runner/Commands.h>
#include <script/NumberWord.h>

namespace sim {

Answer activatorCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words[1] == "send") {
        auto handled = context.device.send("SpringBoard", request::ActivatorSend{words[2]});
        return {handled, handled.get<std::string>()};
    }
    auto listeners = context.device.send("SpringBoard", request::ActivatorList{});
    std::string text;
    for (const auto& listener : listeners) {
        const auto& icon = listener.at("icon");
        text += listener.at("name").get<std::string>() + ": " + listener.at("title").dump() + ", " +
                listener.at("description").dump() + ", group " + listener.at("group").dump() +
                ", icon " +
                (icon.is_array() ? icon.at(0).dump() + "x" + icon.at(1).dump() : "none") + "\n";
    }
    return {listeners, text};
}

Answer brightnessCommand(CommandContext& context) {
    context.device.send(
        "SpringBoard", request::Brightness{static_cast<float>(numberArgument(context.words()[1]))});
    return {};
}

Answer touchCommand(CommandContext& context) {
    const auto& words = context.words();
    // The forms admit only a phase's word; it becomes the phase here, once.
    auto phase = request::touchPhaseNamed(words[1]);
    if (!phase)
        throw ScriptFailure::usage();
    bool located = *phase == request::TouchPhase::down || *phase == request::TouchPhase::move;
    request::Touch touch{.phase = *phase};
    if (located) {
        touch.x = numberArgument(words[2]);
        touch.y = numberArgument(words[3]);
    }
    context.device.send("SpringBoard", touch);
    return {};
}

Answer switchCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words[1] == "state")
        return {context.device.send("SpringBoard", request::SwitchStates{}), {}};
    if (words[1] == "alternate") {
        context.device.send("SpringBoard", request::SwitchAlternate{});
        return {};
    }
    auto state = request::switchStateNamed(words[2]);
    if (!state)
        throw ScriptFailure::usage();
    context.device.send("SpringBoard", request::SwitchSet{*state, std::nullopt});
    return {};
}

Answer frontCommand(CommandContext& context) {
    const std::string& word = context.words()[1];
    auto application =
        word == "none" ? std::nullopt : std::optional<std::string>(word == "noid" ? "" : word);
    context.device.send("SpringBoard", request::Front{application});
    return {};
}

} // namespace sim
