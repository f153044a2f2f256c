#pragma once

#include <Foundation/NSObject.h>

#include <optional>
#include <string>
#include <vector>

// An alert. Each showing is reported to the device's record; one with no button stays until it
// is dismissed from code.
class UIAlertView final : public NSObject {
  public:
    UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
                std::optional<std::string> cancelButtonTitle,
                std::vector<std::string> otherButtonTitles)
        : title_(std::move(title)), message_(std::move(message)),
          cancelButtonTitle_(std::move(cancelButtonTitle)),
          otherButtonTitles_(std::move(otherButtonTitles)) {}
    static Ref<UIAlertView> initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        std::optional<std::string> title, std::optional<std::string> message, NSObject* delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    void show();
    void dismissWithClickedButtonIndexAnimated(long index, bool animated);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    std::size_t numberOfButtons() const;
    bool isVisible() const { return visible_; }

  private:
    std::optional<std::string> title_, message_, cancelButtonTitle_;
    std::vector<std::string> otherButtonTitles_;
    bool visible_ = false;
    uint64_t object_ = 0;
    std::size_t shown_ = 0; // this showing's place in the device's record
};
