#pragma once

#include <UIKit/UIApplication.h>

#include <optional>
#include <string>

namespace platform {

// What SpringBoard has in front, and the changes of it: at each change SpringBoard runs its
// front-display methods, the plain one before iOS 7 and the one with the new display after
// (the profile can ask for both).
class FrontApplication final {
  public:
    static FrontApplication& shared();

    // An application by bundle identifier; nothing for the home screen. An empty identifier is
    // an application that has none.
    void change(std::optional<std::string> bundleIdentifier);
    Ref<SBApplication> application() const { return application_; }
    int changes() const { return changes_; }

  private:
    Ref<SBApplication> application_;
    int changes_ = 0;
};

} // namespace platform
