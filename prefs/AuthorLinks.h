#pragma once

// The pane's two web addresses: the author's profile and the demonstration video.
namespace halvio::prefs {

inline constexpr const char* kAuthorProfileAddress = "https://twitter.com/tovalde";
inline constexpr const char* kDemoVideoAddress =
    "https://www.youtube.com/results?search_query=Halvio+Pro+2";

} // namespace halvio::prefs
