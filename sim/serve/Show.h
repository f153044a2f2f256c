#pragma once

#include <string>

namespace sim::serve {

struct ShowOptions {
    std::string path; // a trace halvio run --trace wrote, or a results folder halvio matrix wrote
    int port = 8765;  // 0: any free port
};

// halvio show: serves a trace played on the page, or a results folder's report whose rows open
// their traces on the page, prints the address and serves it until halvio is stopped. The exit
// code: 2 when the path is neither or the server cannot start.
int show(const ShowOptions& options);

} // namespace sim::serve
