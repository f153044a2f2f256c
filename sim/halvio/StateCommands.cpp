#include "CommandTable.h"
#include "Commands.h"
#include "Expectation.h"

namespace sim {

Answer stateCommand(CommandContext& context) {
    needWords(context, 1, 2);
    auto state = context.device.state();
    if (context.words().size() == 1)
        return {state, {}};
    return {lookUpStatePath(state, context.words()[1]), {}};
}

Answer expectCommand(CommandContext& context) {
    needWords(context, 4, 64);
    const auto& words = context.words();
    // The value is JSON as written, quotes kept, or else the words as plain text.
    std::string value = context.line.rawFrom(3);
    if (nlohmann::json::parse(value, nullptr, false).is_discarded()) {
        value.clear();
        for (std::size_t i = 3; i < words.size(); ++i)
            value += (i > 3 ? " " : "") + words[i];
    }
    auto result = checkExpectation(context.device.state(), words[1], words[2], value);
    if (!result.error.empty())
        throw ScriptError{result.error};
    if (!result.holds)
        throw CommandFailed{context.line.raw + ": the state has " + result.actual.dump()};
    return {"ok", "ok"};
}

// Narration is printed as written, quotes and all.
Answer sayCommand(CommandContext& context) {
    auto text = context.line.rawFrom(1);
    return {text, text};
}

Answer helpCommand(CommandContext& context) {
    needWords(context, 1, 1);
    return {{}, commandsHelp()};
}

} // namespace sim
