#pragma once

#include "MatrixReport.h"

#include <filesystem>
#include <string>

namespace sim {

// The matrix as one HTML page that needs nothing else: its style and level plots are inline, and
// its content-security policy lets it load nothing at all and apply no style but its own (named
// by its digest), so opening it sends no request. A row
// a combination, with its result and time, a small plot of its levels, the failing line with
// what was expected and what the state held, its console, and a link to its trace.
class MatrixPage final {
  public:
    // `folder` is where the page is written: the links to traces are relative to it.
    static std::string html(const MatrixReport& report, const std::filesystem::path& folder);
};

} // namespace sim
