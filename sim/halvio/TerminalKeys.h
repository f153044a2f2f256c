#pragma once

#include <optional>
#include <termios.h>

namespace sim {

// Single keys from the terminal on standard input, each as it is pressed and not echoed, for as
// long as this lives; the terminal is given back as it was. Where standard input is no
// terminal, there are no keys.
class TerminalKeys final {
  public:
    TerminalKeys();
    ~TerminalKeys();
    TerminalKeys(const TerminalKeys&) = delete;
    TerminalKeys& operator=(const TerminalKeys&) = delete;

    // Readable when a key was pressed; -1 when there are no keys.
    int fd() const;
    // The next key pressed, once fd() is readable; nothing at the end of the input.
    std::optional<char> read();

  private:
    std::optional<termios> saved_;
};

} // namespace sim
