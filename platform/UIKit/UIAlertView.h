#pragma once

#include <Foundation/NSObject.h>

#include <optional>
#include <string>
#include <vector>

// An alert. Shown alerts are listed for the device to see; one with no button stays until it is
// dismissed from code.
class UIAlertView final : public NSObject {
  public:
    UIAlertView(std::optional<std::string> title, std::optional<std::string> message,
                std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
        : title_(std::move(title)), message_(std::move(message)),
          cancelButtonTitle_(std::move(cancelButtonTitle)), otherButtonTitles_(std::move(otherButtonTitles)) {}
    static Ref<UIAlertView>
    initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
        std::optional<std::string> title, std::optional<std::string> message, NSObject* delegate,
        std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles);

    void show();
    void dismissWithClickedButtonIndexAnimated(long index, bool animated);

    const std::optional<std::string>& title() const { return title_; }
    const std::optional<std::string>& message() const { return message_; }
    std::size_t numberOfButtons() const;
    bool isVisible() const { return visible_; }
    int dismissals() const { return dismissals_; }

    // Every alert shown in the process, in the order shown.
    static std::vector<Ref<UIAlertView>> shownAlerts();

    std::string className() const override { return "UIAlertView"; }

  private:
    std::optional<std::string> title_, message_, cancelButtonTitle_;
    std::vector<std::string> otherButtonTitles_;
    bool visible_ = false;
    int dismissals_ = 0;
};
