/*
 * Holds a navigation bar's title and right-hand item. The item is shared rather than copied, and
 * setting null removes it.
 */
#pragma once

#include <UIKit/UIBarButtonItem.h>

#include <string>

class UINavigationItem final : public NSObject {
  public:
    const std::string& title() const { return title_; }
    void setTitle(std::string title) { title_ = std::move(title); }
    const Ref<UIBarButtonItem>& rightBarButtonItem() const { return right_; }
    void setRightBarButtonItem(Ref<UIBarButtonItem> item) { right_ = std::move(item); }

  private:
    std::string title_;
    Ref<UIBarButtonItem> right_;
};
