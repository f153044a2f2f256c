#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// What SpringBoard has in front: an application by bundle identifier, or nothing for the home
// screen; an empty identifier is an application that has none. SpringBoard hears of every
// change and runs its front-display methods.
class FrontApplication final {
  public:
    static FrontApplication& shared();

    void change(std::optional<std::string> bundleIdentifier);
    const std::optional<std::string>& bundleIdentifier() const { return bundleIdentifier_; }
    int changes() const { return changes_; }

    void onChange(std::function<void()> observer) { observers_.push_back(std::move(observer)); }

  private:
    std::optional<std::string> bundleIdentifier_;
    int changes_ = 0;
    std::vector<std::function<void()>> observers_;
};

} // namespace platform
