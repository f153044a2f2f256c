/*
 * Handlers that turn a line's bound arguments into one typed request to the device and its reply
 * into an Answer. An Answer pairs a JSON value with a text for people; commands that only act
 * return an empty one. A request the device fails leaves the handler through TRY, so code after a
 * send runs only when it succeeded. Touches and changes of the front application share small
 * helpers, which keep their variants alike.
 */
#include <runner/Commands.h>
#include <support/JSONText.h>

namespace sim {

LineResult<Answer> activatorSendCommand(CommandContext& context, const Arguments& arguments) {
    // The reply is turned into its name, which serves as both the value and the text.
    const char* handled = request::handlingName(
        TRY(context.device.send(request::ActivatorSend{arguments.word("LISTENER")})));
    return Answer{handled, handled};
}

LineResult<Answer> activatorListCommand(CommandContext& context, const Arguments&) {
    auto listeners = TRY(context.device.send(request::ActivatorList{}));
    // A text as JSON writes it, quoted, or null.
    auto quoted = [](const std::optional<std::string>& text) {
        // Quoting keeps a missing title apart from one that reads null: the first prints null, the
        // second "null" in quotes.
        return text ? jsonText(*text) : "null";
    };
    // One row per listener. With a title "Demo", an icon of 29 by 29 and nothing else, a listener
    // named x gives: x: "Demo", null, group null, icon 29x29.
    std::string text;
    for (const auto& listener : listeners)
        text += listener.name + ": " + quoted(listener.title) + ", " +
                quoted(listener.description) + ", group " + quoted(listener.group) + ", icon " +
                (listener.icon ? std::to_string((*listener.icon)[0]) + "x" +
                                     std::to_string((*listener.icon)[1])
                               : "none") +
                "\n";
    // With no listeners the text is empty, and ScriptRunner::printAnswer then falls back to the
    // value.
    return Answer{request::encodeAnswer<request::ActivatorList>(listeners), text};
}

LineResult<Answer> brightnessCommand(CommandContext& context, const Arguments& arguments) {
    // The number is narrowed to float and its range is not checked here.
    TRY(context.device.send(request::Brightness{static_cast<float>(arguments.number("L"))}));
    return Answer{};
}

namespace {

LineResult<Answer> touch(CommandContext& context, request::Touch touch) {
    TRY(context.device.send(touch));
    return Answer{};
}

LineResult<Answer> touchAt(CommandContext& context, const Arguments& arguments,
                           request::TouchPhase phase) {
    // The coordinates are passed on as the line gives them, with no check here against the
    // screen's size.
    return touch(context, {.phase = phase, .x = arguments.number("X"), .y = arguments.number("Y")});
}

} // namespace

LineResult<Answer> touchDownCommand(CommandContext& context, const Arguments& arguments) {
    return touchAt(context, arguments, request::TouchPhase::down);
}

LineResult<Answer> touchMoveCommand(CommandContext& context, const Arguments& arguments) {
    return touchAt(context, arguments, request::TouchPhase::move);
}

LineResult<Answer> touchUpCommand(CommandContext& context, const Arguments&) {
    // Lifting names no point, so x and y keep the request's defaults; the same holds for a cancel.
    return touch(context, {.phase = request::TouchPhase::up});
}

LineResult<Answer> touchCancelCommand(CommandContext& context, const Arguments&) {
    return touch(context, {.phase = request::TouchPhase::cancel});
}

LineResult<Answer> switchStateCommand(CommandContext& context, const Arguments&) {
    // The text is left empty on purpose of display: printAnswer writes the value as JSON when
    // there is no text.
    return Answer{request::encodeAnswer<request::SwitchStates>(
                      TRY(context.device.send(request::SwitchStates{}))),
                  {}};
}

// The form admits only a state's word; it becomes the state here, once.
LineResult<Answer> switchSetCommand(CommandContext& context, const Arguments& arguments) {
    auto state = request::switchStateNamed(arguments.choice());
    // The usage error carries no forms itself; LineRunner::execute adds those of the command
    // before the person sees it.
    if (!state)
        return LineError::usage();
    TRY(context.device.send(request::SwitchSet{*state, std::nullopt}));
    return Answer{};
}

LineResult<Answer> switchAlternateCommand(CommandContext& context, const Arguments&) {
    TRY(context.device.send(request::SwitchAlternate{}));
    return Answer{};
}

namespace {

// The optional keeps two requests apart: std::nullopt names no application at all, while a string,
// even an empty one, is still sent as an identifier.
LineResult<Answer> bringToFront(CommandContext& context, std::optional<std::string> application) {
    TRY(context.device.send(request::Front{std::move(application)}));
    return Answer{};
}

} // namespace

LineResult<Answer> frontCommand(CommandContext& context, const Arguments& arguments) {
    return bringToFront(context, arguments.word("BUNDLEID"));
}

LineResult<Answer> frontNoneCommand(CommandContext& context, const Arguments&) {
    return bringToFront(context, std::nullopt);
}

LineResult<Answer> frontNoIdentifierCommand(CommandContext& context, const Arguments&) {
    return bringToFront(context, "");
}

} // namespace sim
