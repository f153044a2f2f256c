// The body of a POST /command, which any page open in the browser can send to halvio serve, on
// its way to the recording: read as the server reads it, turned into the line the device would
// run, and recorded. Either the body is refused, or the saved script holds the line as one line
// that reads back as the very words that ran (and as the words sent, when the body sent words).
#include <script/ScriptLine.h>
#include <serve/PageLines.h>
#include <serve/ScriptRecorder.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& script) {
    std::vector<std::string> lines;
    std::istringstream in(script);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> sentWords(const nlohmann::json& body) {
    std::vector<std::string> words;
    for (const auto& word : body.at("words"))
        words.push_back(word.get<std::string>());
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto body = nlohmann::json::parse(text, nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return 0;
    auto command = sim::serve::commandText(body);
    if (!command)
        return 0;
    auto line = sim::serve::splitPageLine(*command);
    if (!line || line->words.empty())
        return 0;
    sim::serve::ScriptRecorder recorder;
    recorder.restart(0, {"boot"});
    recorder.record(line->raw, 0, 0);
    const auto saved = linesOf(recorder.script(0, {}));
    // The heading comment, boot, and the line: one line, nothing more.
    if (saved.size() != 3 || saved[2] != line->raw)
        std::abort();
    const auto back = sim::splitScriptLine(saved[2]);
    if (!back || back->words != line->words)
        std::abort();
    if (!(body.contains("line") && body.at("line").is_string()) && back->words != sentWords(body))
        std::abort();
    return 0;
}
