#pragma once

#include <UIKit/UIActionSheetDelegate.h>
#include <UIKit/UIView.h>

#include <optional>
#include <string>
#include <vector>

namespace platform {
class UIKitDriver;
} // namespace platform

// A sheet of buttons. Shown in a view, it stays until a button is chosen, which is reported to
// its delegate (kept weakly, as UIKit keeps it).
class UIActionSheet final : public NSObject {
  public:
    static Ref<UIActionSheet>
    initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
        std::string title, const Ref<NSObject>& delegate, std::optional<std::string> cancel,
        std::optional<std::string> destructive, std::vector<std::string> others);

    const std::string& title() const { return title_; }
    long addButtonWithTitle(std::string title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(long index) { cancelIndex_ = index; }
    const std::vector<std::string>& buttonTitles() const { return buttons_; }

    void showInView(const Ref<UIView>& view);
    bool isVisible() const { return visible_; }
    // The view the sheet was last shown in, which holds it while it is up; kept weakly.
    Ref<UIView> superview() const { return superview_.lock(); }
    // The user's choice: the sheet goes away and the delegate hears of it.
    void dismissWithClickedButtonIndexAnimated(long index, bool animated);

    UIActionSheet(std::string title, std::weak_ptr<NSObject> delegate)
        : title_(std::move(title)), delegate_(std::move(delegate)) {}

  private:
    friend class platform::UIKitDriver;
    // The sheet on screen in this process, if any.
    static Ref<UIActionSheet>& onScreen();

    std::string title_;
    std::weak_ptr<NSObject> delegate_;
    std::vector<std::string> buttons_;
    long cancelIndex_ = -1;
    bool visible_ = false;
    std::weak_ptr<UIView> superview_;
};
