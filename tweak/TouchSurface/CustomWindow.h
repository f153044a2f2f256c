#pragma once

#include <UIKit/UIWindow.h>

namespace halvio {

// The overlay's window: everything it needs is inherited window behaviour.
class CustomWindow final : public UIWindow {
  public:
    using UIWindow::UIWindow;
    static Ref<CustomWindow> init() { return std::make_shared<CustomWindow>(); }
    static Ref<CustomWindow> initWithFrame(CGRect frame) {
        return std::make_shared<CustomWindow>(frame);
    }
};

} // namespace halvio
