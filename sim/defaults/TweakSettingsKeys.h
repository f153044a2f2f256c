#pragma once

#include <string>
#include <vector>

namespace sim {

// What halvio knows of the tweak's settings domain, as the deliverables read it: every key read
// from it, with the type flag of `defaults write` its value takes, and the Darwin notifications
// the deliverables listen to. halvio never includes the deliverables' headers, so this is
// halvio's own statement of them, checked by the tests against what the deliverables do.
class TweakSettingsKeys final {
  public:
    static constexpr const char* kDomain = "com.tovalde.halviopro";
    // A key of its own for each application the listeners stand down for.
    static constexpr const char* kDisablePrefix = "HVDisable-";

    struct Key {
        std::string name;
        std::string typeFlag; // -bool, -float or -int
    };
    // Every key read, the applications' keys as HVDisable-BUNDLEID.
    static const std::vector<Key>& keys();
    // The Darwin notifications the tweak, the pane and the switch listen to.
    static const std::vector<std::string>& notifications();

    // Whether something reads the key.
    static bool read(const std::string& key);
    // The type flag a key's value takes; empty for a key nothing reads.
    static std::string typeFlagOf(const std::string& key);
    // What a write of a key nothing reads is warned with: the nearest key read, or all of them.
    static std::string unreadKey(const std::string& key);
};

} // namespace sim
