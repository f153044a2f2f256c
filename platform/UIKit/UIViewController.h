#pragma once

#include <UIKit/UINavigationItem.h>

#include <functional>

// A controller of a screen. It presents at most one controller modally at a time, which stays
// until dismissed.
class UIViewController : public NSObject {
  public:
    const Ref<UINavigationItem>& navigationItem() const { return navigationItem_; }
    // Called as the screen comes into view, each time it does.
    virtual void viewWillAppear(bool) {}

    void presentViewControllerAnimatedCompletion(Ref<UIViewController> controller, bool animated,
                                                 std::function<void()> completion);
    void dismissModalViewControllerAnimated(bool animated);
    const Ref<UIViewController>& presentedViewController() const { return presented_; }

    // The controller that shows this one, kept weakly.
    Ref<UIViewController> parentController() const { return parent_.lock(); }
    void setParentController(const Ref<UIViewController>& parent) { parent_ = parent; }

  private:
    Ref<UINavigationItem> navigationItem_ = std::make_shared<UINavigationItem>();
    Ref<UIViewController> presented_;
    std::weak_ptr<UIViewController> parent_;
};
