#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One frame of a crashed thread's stack, as the device read it from the process: the function
// (demangled; "??" where no symbol covers the address), its source file and line where the
// debug information tells them (line 0 and no file otherwise), the code address and the file of
// the program or library it is in.
struct StackFrame {
    std::string function;
    std::string file;
    int line = 0;
    std::uint64_t address = 0;
    std::string module;
};

using Stack = std::vector<StackFrame>;

// {"function": ..., "file": ..., "line": N, "address": "0x...", "module": ...}, without file and
// line when they are unknown.
void to_json(nlohmann::json& json, const StackFrame& frame);
void from_json(const nlohmann::json& json, StackFrame& frame);

// "function at file:line", or "function in module" where the source is unknown; the function
// without its templates' arguments, which make a C++ name a paragraph.
std::string frameText(const StackFrame& frame);

// Where the crash was in code of the project's or the user's: the first frame with a source
// file that is not in a library of the system (abort, raise); else the first with a source
// file, else the first. Null for no frames.
const StackFrame* crashSite(const Stack& stack);

} // namespace sim
