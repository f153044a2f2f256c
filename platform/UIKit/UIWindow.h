#pragma once

#include <UIKit/UIView.h>

#include <vector>

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0.0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000.0;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000.0;

// A window: hidden until shown, placed on the screen by its frame, above the windows of lower
// levels. The screen keeps no window alive; whoever made one owns it.
class UIWindow : public UIView {
  public:
    UIWindow() { UIView::setHidden(true); }
    explicit UIWindow(CGRect frame) : UIView(frame) { UIView::setHidden(true); }
    static Ref<UIWindow> init() { return std::make_shared<UIWindow>(); }
    static Ref<UIWindow> initWithFrame(CGRect frame) { return std::make_shared<UIWindow>(frame); }

    UIWindowLevel windowLevel() const { return level_; }
    void setWindowLevel(UIWindowLevel level) { level_ = level; }
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    void setHidden(bool hidden) override;

  private:
    friend class UIApplication;
    void putOnScreen();

    UIWindowLevel level_ = UIWindowLevelNormal;
    uint64_t order_ = 0;
};
