/*
 * Switches the terminal to single, unechoed keys for the object's life; saved_ holds the settings
 * to put back and also marks that there are keys.
 */
#include <halvio/TerminalKeys.h>

#include <unistd.h>

namespace sim {

TerminalKeys::TerminalKeys() {
    termios settings{};
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &settings) != 0)
        return;
    saved_ = settings;
    // Keys one at a time and unechoed; Ctrl-C still interrupts.
    settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    // A read waits for one byte, with no time limit.
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &settings);
}

TerminalKeys::~TerminalKeys() {
    if (saved_)
        ::tcsetattr(STDIN_FILENO, TCSANOW, &*saved_);
}

int TerminalKeys::fd() const {
    return saved_ ? STDIN_FILENO : -1;
}

std::optional<char> TerminalKeys::read() {
    char key = 0;
    // End of input and a failed read both give nothing.
    if (::read(STDIN_FILENO, &key, 1) != 1)
        return std::nullopt;
    return key;
}

} // namespace sim
