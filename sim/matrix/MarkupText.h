#pragma once

#include <string>

namespace sim {

// Where escaped text goes: the matrix's page (HTML) or its JUnit report (XML 1.0).
enum class Markup { HTML, XML };

// Text fit for the markup: bytes that are not UTF-8 replaced by U+FFFD, the five special
// characters escaped, and for XML the control characters it cannot hold replaced by '?'.
std::string markupText(const std::string& text, Markup markup);

} // namespace sim
