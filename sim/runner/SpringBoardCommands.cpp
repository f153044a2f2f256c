#include <runner/Commands.h>
#include <script/NumberWord.h>
#include <support/JSONText.h>

namespace sim {

LineResult<Answer> activatorCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words[1] == "send") {
        const char* handled =
            request::handlingName(TRY(context.device.send(request::ActivatorSend{words[2]})));
        return Answer{handled, handled};
    }
    auto listeners = TRY(context.device.send(request::ActivatorList{}));
    // A text as JSON writes it, quoted, or null.
    auto quoted = [](const std::optional<std::string>& text) {
        return text ? jsonText(*text) : "null";
    };
    std::string text;
    for (const auto& listener : listeners)
        text += listener.name + ": " + quoted(listener.title) + ", " +
                quoted(listener.description) + ", group " + quoted(listener.group) + ", icon " +
                (listener.icon ? std::to_string((*listener.icon)[0]) + "x" +
                                     std::to_string((*listener.icon)[1])
                               : "none") +
                "\n";
    return Answer{request::encodeAnswer<request::ActivatorList>(listeners), text};
}

LineResult<Answer> brightnessCommand(CommandContext& context) {
    const double level = TRY(numberArgument(context.words()[1]));
    TRY(context.device.send(request::Brightness{static_cast<float>(level)}));
    return Answer{};
}

LineResult<Answer> touchCommand(CommandContext& context) {
    const auto& words = context.words();
    // The forms admit only a phase's word; it becomes the phase here, once.
    auto phase = request::touchPhaseNamed(words[1]);
    if (!phase)
        return LineError::usage();
    bool located = *phase == request::TouchPhase::down || *phase == request::TouchPhase::move;
    request::Touch touch{.phase = *phase};
    if (located) {
        touch.x = TRY(numberArgument(words[2]));
        touch.y = TRY(numberArgument(words[3]));
    }
    TRY(context.device.send(touch));
    return Answer{};
}

LineResult<Answer> switchCommand(CommandContext& context) {
    const auto& words = context.words();
    if (words[1] == "state")
        return Answer{request::encodeAnswer<request::SwitchStates>(
                          TRY(context.device.send(request::SwitchStates{}))),
                      {}};
    if (words[1] == "alternate") {
        TRY(context.device.send(request::SwitchAlternate{}));
        return Answer{};
    }
    auto state = request::switchStateNamed(words[2]);
    if (!state)
        return LineError::usage();
    TRY(context.device.send(request::SwitchSet{*state, std::nullopt}));
    return Answer{};
}

LineResult<Answer> frontCommand(CommandContext& context) {
    const std::string& word = context.words()[1];
    auto application =
        word == "none" ? std::nullopt : std::optional<std::string>(word == "noid" ? "" : word);
    TRY(context.device.send(request::Front{application}));
    return Answer{};
}

} // namespace sim
