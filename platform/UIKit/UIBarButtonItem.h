/*
 * Wraps a custom view as a bar item and shares its ownership, so the view lives at least as long
 * as the item.
 */
#pragma once

#include <UIKit/UIView.h>

class UIBarButtonItem final : public NSObject {
  public:
    explicit UIBarButtonItem(Ref<UIView> customView) : customView_(std::move(customView)) {}
    static Ref<UIBarButtonItem> initWithCustomView(Ref<UIView> view) {
        return std::make_shared<UIBarButtonItem>(std::move(view));
    }
    const Ref<UIView>& customView() const { return customView_; }

  private:
    Ref<UIView> customView_;
};
