#pragma once

#include <Device/ErrorOr.h>
#include <script/ScriptLine.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

// What the page may do: every line a script may hold, except those that reach outside the device.
namespace sim::serve {

using Words = std::vector<std::string>;

// The text of the line a command body names: {"line": "..."} as it is, or {"words": [...]}
// joined and quoted by the script's own rules, so that the page never quotes a word itself.
platform::ErrorOr<std::string> commandText(const nlohmann::json& body);

// Whether text from the page is one line of script text (or one word of it, a setting). A
// control character, a line break above all, would let one line the page ran become lines of
// a saved recording that the page never ran.
platform::ErrorOr<void> admitPageText(std::string_view text);

// The page's line split into words, once it is one line that the page may run.
platform::ErrorOr<ScriptLine> splitPageLine(const std::string& text);

// Whether the page may run the line, or why not. A page names device paths only, which the file
// layer checks; a host file (file put) is refused.
platform::ErrorOr<void> admitPageLine(const Words& words);

// Whether the line only asks and changes nothing, so that a recording leaves it out.
bool onlyAsks(const Words& words);

} // namespace sim::serve
