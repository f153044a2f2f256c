/*
 * Turns stack frames into JSON and back, words them for a reader and picks the one to blame for a
 * crash. Addresses travel as hexadecimal text, written by one conversion and parsed by the other.
 * The wording and the choice of frame both take an empty file name to mean that the source is
 * unknown.
 */
#include <support/StackFrame.h>

#include <cstdio>
#include <cstdlib>

namespace sim {
namespace {

std::string hexadecimal(std::uint64_t address) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(address));
    return text;
}

bool isSystemLibrary(const std::string& module) {
    for (const char* folder : {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"})
        if (module.starts_with(folder))
            return true;
    return false;
}

// Tested on the name shown so far, before the next < is added: in "operator<<" the first < follows
// "operator" and the second "operator<", so both stay.
bool endsWithOperator(const std::string& name) {
    return name.ends_with("operator") || name.ends_with("operator<");
}

// "std::function<...>::operator()(...)" for every template argument list of a name, whatever it
// holds; the < and > of an operator's own name stand.
std::string withoutTemplateArguments(const std::string& name) {
    std::string shown;
    int depth = 0;
    for (char c : name) {
        if (c == '<' && (depth > 0 || !endsWithOperator(shown))) {
            // Only the outermost < writes the placeholder; nested ones just count, so "map<int,
            // vector<int>>::at" becomes "map<...>::at".
            if (depth++ == 0)
                shown += "<...>";
        } else if (c == '>' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            shown += c;
        }
    }
    return shown;
}

} // namespace

void to_json(nlohmann::json& json, const StackFrame& frame) {
    json = {{"function", frame.function},
            {"address", hexadecimal(frame.address)},
            {"module", frame.module}};
    if (!frame.file.empty()) {
        json["file"] = frame.file;
        json["line"] = frame.line;
    }
}

void from_json(const nlohmann::json& json, StackFrame& frame) {
    // The defaults stand in for absent keys only; a value of the wrong type makes the library
    // throw.
    frame.function = json.value("function", "??");
    frame.file = json.value("file", "");
    frame.line = json.value("line", 0);
    // Base 16 accepts the 0x prefix; text that is no number gives 0.
    frame.address = std::strtoull(json.value("address", "0").c_str(), nullptr, 16);
    frame.module = json.value("module", "");
}

std::string frameText(const StackFrame& frame) {
    const std::string function = withoutTemplateArguments(frame.function);
    if (frame.file.empty())
        return function + " in " +
               (frame.module.empty() ? hexadecimal(frame.address) : frame.module);
    return function + " at " + frame.file + ":" + std::to_string(frame.line);
}

const StackFrame* crashSite(const Stack& stack) {
    for (const auto& frame : stack)
        if (!frame.file.empty() && !isSystemLibrary(frame.module))
            return &frame;
    for (const auto& frame : stack)
        if (!frame.file.empty())
            return &frame;
    // The result points into the caller's stack, so it is valid only while that vector lives
    // unchanged.
    return stack.empty() ? nullptr : &stack.front();
}

} // namespace sim
