#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether the character may stand unescaped in a URL: letters, digits, "-._~" and the
// delimiters ":/?#[]@!$&'()*+,;=". The percent sign only starts an escape.
bool isURLCharacter(char c);

} // namespace platform

// The text's UTF-8 bytes with every character that may not stand in a URL escaped as %XX, and
// those in toEscape as well; those in legalUnescaped stay as they are whatever the others say.
std::string CFURLCreateStringByAddingPercentEscapes(std::string_view text,
                                                    std::string_view legalUnescaped,
                                                    std::string_view toEscape);
