#pragma once

#include <string>

namespace sim::serve {

struct ShowOptions {
    std::string trace; // the file halvio run --trace wrote
    int port = 8765;   // 0: any free port
};

// halvio show: serves the page in replay mode with the trace, prints its address and serves it
// until halvio is stopped. The exit code: 2 when the trace cannot be read or the server cannot
// start.
int show(const ShowOptions& options);

} // namespace sim::serve
