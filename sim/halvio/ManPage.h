#pragma once

#include <string>

namespace CLI {
class App;
}

namespace sim {

// halvio(1), in roff, made from the command line's options and the command table: the build
// writes it beside halvio (halvio man --output halvio.1), so the manual never lags the program.
class ManPage final {
  public:
    static std::string page(const CLI::App& app, const std::string& version);
};

} // namespace sim
