#pragma once

#include <string_view>

namespace sim {

// One file of the page, built into halvio from sim/serve/page/: halvio serve and show serve
// them, and the matrix's report holds the level plot's module.
struct PageAsset {
    std::string_view path; // as the browser asks for it: "/page.js"
    std::string_view type;
    std::string_view body;
};

// The file under the path ("/" is the page itself), or nothing.
const PageAsset* findPageAsset(std::string_view path);

} // namespace sim
