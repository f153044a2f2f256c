#pragma once

#include <string>

namespace CLI {
class App;
}

namespace sim {

// `halvio completion bash|zsh|fish`: a completion script for the shell, made from the command
// line's own options and the command table, so that it knows every subcommand, option and
// command halvio has. Options and positionals that take a FILE or DIR complete paths; KEY=VALUE
// completes the device's keys; COMMAND completes the commands and subcommands.
class ShellCompletion final {
  public:
    static constexpr const char* kShells = "bash, zsh or fish";
    // The script; empty for a shell it has none for.
    static std::string script(const CLI::App& app, const std::string& shell);
};

} // namespace sim
