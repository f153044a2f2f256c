#pragma once

#include <Foundation/NSString.h>

#include <functional>
#include <string>
#include <vector>

// The interface turned with the device: an interface in landscape right is what a device in
// landscape left shows, so the two share their values.
enum UIInterfaceOrientation : long {
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeLeft = 4,
    UIInterfaceOrientationLandscapeRight = 3,
};

class NSURL;
class SBApplication;
class UIWindow;

class UIApplication : public NSObject {
  public:
    static Ref<UIApplication> sharedApplication();

    // The interface orientation, 1 to 4: it follows the device while the device stands upright
    // or on its side, and stays when the device lies flat.
    UIInterfaceOrientation statusBarOrientation() const;
    Ref<UIWindow> keyWindow() const { return keyWindow_.lock(); }
    // The process's windows that have been shown and are still alive, hidden ones included,
    // back to front: by level, and within a level the last shown last.
    std::vector<Ref<UIWindow>> windows() const;
    // The application does not keep its key window alive; whoever made it does.
    void setKeyWindow(const Ref<UIWindow>& window) { keyWindow_ = window; }
    // SpringBoard's application in front, or nothing on the home screen.
    Ref<SBApplication> _accessibilityFrontMostApplication() const;

    // Whether an application on the device handles the URL's scheme: the profile's schemes, and
    // those of the applications every device has (Settings, Safari, Mail).
    bool canOpenURL(const Ref<NSURL>& url) const;
    // Hands the URL to the application that handles it, through the device; false, and
    // nothing opened, for no URL or a scheme no application handles.
    bool openURL(const Ref<NSURL>& url);

  private:
    std::weak_ptr<UIWindow> keyWindow_;
};
