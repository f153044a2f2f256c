#pragma once

#include <Foundation/NSString.h>

class UIWindow;

// SpringBoard's object for an application.
class SBApplication final : public NSObject {
  public:
    explicit SBApplication(Ref<NSString> bundleIdentifier) : bundleIdentifier_(std::move(bundleIdentifier)) {}
    const Ref<NSString>& bundleIdentifier() const { return bundleIdentifier_; }
    std::string className() const override { return "SBApplication"; }

  private:
    Ref<NSString> bundleIdentifier_;
};

class UIApplication : public NSObject {
  public:
    static Ref<UIApplication> sharedApplication();

    // The interface orientation, 1 to 4: it follows the device while the device stands upright
    // or on its side, and stays when the device lies flat.
    long statusBarOrientation() const;
    Ref<UIWindow> keyWindow() const { return keyWindow_.lock(); }
    // The application does not keep its key window alive; whoever made it does.
    void setKeyWindow(const Ref<UIWindow>& window) { keyWindow_ = window; }
    // SpringBoard's application in front, or nothing on the home screen.
    Ref<SBApplication> _accessibilityFrontMostApplication() const;

    std::string className() const override { return "UIApplication"; }

  private:
    std::weak_ptr<UIWindow> keyWindow_;
};
