/*
 * Wraps a bundle identifier that is fixed at construction and kept as given, so a null reference
 * stays null.
 */
#pragma once

#include <Foundation/NSString.h>

// SpringBoard's object for an application.
class SBApplication final : public NSObject {
  public:
    explicit SBApplication(Ref<NSString> bundleIdentifier)
        : bundleIdentifier_(std::move(bundleIdentifier)) {}
    const Ref<NSString>& bundleIdentifier() const { return bundleIdentifier_; }

  private:
    Ref<NSString> bundleIdentifier_;
};
