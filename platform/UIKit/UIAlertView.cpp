/*
 * Shows and dismisses an alert by switching its visible flag and reporting each switch to the
 * recorder. The value the recorder returns for a showing is handed back at its dismissal, which
 * ties the two together.
 */
#include <UIKit/UIAlertView.h>

#include <Device/Recorder.h>

namespace {
uint64_t nextObject() {
    static uint64_t count = 0;
    return ++count;
}
} // namespace

Ref<UIAlertView> UIAlertView::initWithTitleMessageDelegateCancelButtonTitleOtherButtonTitles(
    std::optional<std::string> title, std::optional<std::string> message, NSObject*,
    std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles) {
    return std::make_shared<UIAlertView>(std::move(title), std::move(message),
                                         std::move(cancelButtonTitle),
                                         std::move(otherButtonTitles));
}

void UIAlertView::show() {
    if (visible_)
        return;
    visible_ = true;
    // Drawn at the first showing and then kept, so repeated showings of one alert report the same
    // number; 0 means none drawn yet.
    if (!object_)
        object_ = nextObject();
    shown_ = platform::Recorder::shared().alertShown(
        {object_, title_, message_, numberOfButtons(), true, 0});
}

void UIAlertView::dismissWithClickedButtonIndexAnimated(long, bool) {
    if (!visible_)
        return;
    visible_ = false;
    platform::Recorder::shared().alertDismissed(shown_);
}

std::size_t UIAlertView::numberOfButtons() const {
    return otherButtonTitles_.size() + (cancelButtonTitle_ ? 1 : 0);
}
