#pragma once

#include <matrix/MatrixReport.h>

#include <string>

namespace sim {

// The matrix as one HTML page that needs nothing else: its style and its script (the page's own
// level plot module, which draws each row's levels) are inline, and its content-security policy
// lets it load nothing at all and apply no style and run no script but its own (named by their
// digests), so opening it sends no request. A row a combination of a script, with its result and
// time, a small plot of its levels, the failing line with what was expected and what the state
// held, its console, and a link that opens its trace in halvio show's viewer at the failure (the
// page is the report of a results folder, served by `halvio show DIR`).
class MatrixPage final {
  public:
    // The rows' traces are named relative to the results folder the page is written in.
    static std::string html(const MatrixReport& report);
    // The page's content-security policy: the same for every report, so that a server of a
    // results folder can send it with the report.
    static std::string policy();
};

} // namespace sim
