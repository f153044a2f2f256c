#pragma once

#include <optional>
#include <string>

namespace sim {

// Lines typed at a terminal, with a prompt, line editing and the session's history (libedit).
class LineEditor final {
  public:
    explicit LineEditor(std::string prompt) : prompt_(std::move(prompt)) {}

    // The next line; nothing once the person ends the input (Ctrl-D).
    std::optional<std::string> readLine();

  private:
    std::string prompt_;
};

} // namespace sim
