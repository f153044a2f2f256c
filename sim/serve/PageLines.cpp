/*
 * Decides what text from the page may run as a script line. commandText() takes the text out of a
 * JSON body; splitPageLine() trims it, refuses control characters, splits it into words and
 * refuses commands closed to the page. onlyAsks() tells whether a line merely reads, in which case
 * it is left out of the recording.
 */
#include <serve/PageLines.h>

#include <profile/LineGuard.h>

#include <Foundation/Unicode.h>

#include <cstdio>

namespace sim::serve {
namespace {

// The command a line names, without the release guard it may carry (file@>=9.0).
std::string commandName(const Words& words) {
    return words.empty() ? "" : LineGuard::split(words[0]).name;
}

// The C0 and C1 controls and the Unicode line and paragraph separators; a tab only spaces words.
bool isControl(char32_t c) {
    return (c < 0x20 && c != '\t') || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}

} // namespace

platform::ErrorOr<std::string> commandText(const nlohmann::json& body) {
    // A string under line wins over words; a line of any other type falls through to them.
    if (body.contains("line") && body.at("line").is_string())
        return body.at("line").get<std::string>();
    if (!body.contains("words") || !body.at("words").is_array())
        return platform::Error{"a command is {\"line\": \"...\"} or {\"words\": [\"...\"]}"};
    Words words;
    for (const auto& word : body.at("words")) {
        if (!word.is_string())
            return platform::Error{"a command's words are strings"};
        words.push_back(word.get<std::string>());
    }
    return joinScriptWords(words);
}

platform::ErrorOr<void> admitPageText(std::string_view text) {
    auto codePoints = platform::Unicode::codePoints(text);
    if (!codePoints)
        return platform::Error{"the line is not UTF-8 text"};
    for (char32_t c : *codePoints)
        if (isControl(c)) {
            char name[16];
            // At least four hex digits, so a line feed is named U+000A; the buffer has room for
            // all eight a 32-bit value can need.
            std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(c));
            return platform::Error{std::string("the line holds a control character (") + name +
                                   "): a line from the page is one line of script"};
        }
    return {};
}

platform::ErrorOr<ScriptLine> splitPageLine(const std::string& text) {
    const std::string line = trimmed(text);
    TRY(admitPageText(line));
    ScriptLine split = TRY(splitScriptLine(line));
    TRY(admitPageLine(split.words));
    return split;
}

platform::ErrorOr<void> admitPageLine(const Words& words) {
    // The name is compared without its release guard, so file@>=9.0 put is refused just as file
    // put is.
    if (words.size() >= 2 && commandName(words) == "file" && words[1] == "put")
        return platform::Error{
            "the page cannot name host files: file put is for scripts run at the host"};
    return {};
}

// Whatever is not listed counts as a change: sheet alone only asks, but sheet with a further word
// is recorded. A new command that only reads must be added here to stay out of recordings.
bool onlyAsks(const Words& words) {
    if (words.empty())
        return true;
    const std::string name = commandName(words);
    const std::string verb = words.size() >= 2 ? words[1] : "";
    return name == "state" || name == "help" || name == "trace" ||
           (name == "sheet" && words.size() == 1) || (name == "settings" && verb == "rows") ||
           (name == "activator" && verb == "list") || (name == "switch" && verb == "state") ||
           (name == "defaults" && verb == "read");
}

} // namespace sim::serve
