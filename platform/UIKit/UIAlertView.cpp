#include <UIKit/UIAlertView.h>

namespace {
std::vector<std::weak_ptr<UIAlertView>>& shown() {
    static std::vector<std::weak_ptr<UIAlertView>> alerts;
    return alerts;
}
} // namespace

Ref<UIAlertView> UIAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
    std::optional<std::string> title, std::optional<std::string> message, NSObject*,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles) {
    return std::make_shared<UIAlertView>(std::move(title), std::move(message),
                                         std::move(cancelButtonTitle), std::move(otherButtonTitles));
}

void UIAlertView::show() {
    if (visible_)
        return;
    visible_ = true;
    shown().push_back(std::static_pointer_cast<UIAlertView>(shared_from_this()));
}

void UIAlertView::dismissWithClickedButtonIndexAnimated(long, bool) {
    if (!visible_)
        return;
    visible_ = false;
    ++dismissals_;
}

std::size_t UIAlertView::numberOfButtons() const {
    return otherButtonTitles_.size() + (cancelButtonTitle_ ? 1 : 0);
}

std::vector<Ref<UIAlertView>> UIAlertView::shownAlerts() {
    std::vector<Ref<UIAlertView>> alerts;
    for (const auto& alert : shown())
        if (auto alive = alert.lock())
            alerts.push_back(alive);
    return alerts;
}
