#pragma once

namespace sim {

// Colour as halvio shows it at a terminal: what held in green, what failed in red, a warning in
// yellow; only where both standard output and error are a terminal and NO_COLOR (set to
// anything) asks for none.
class TerminalColour final {
  public:
    static constexpr const char* kGreen = "\x1b[32m";
    static constexpr const char* kRed = "\x1b[31m";
    static constexpr const char* kYellow = "\x1b[33m";
    static constexpr const char* kPlain = "\x1b[0m";

    static bool wanted();
};

} // namespace sim
