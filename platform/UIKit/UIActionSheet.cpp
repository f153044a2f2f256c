#include <UIKit/UIActionSheet.h>

Ref<UIActionSheet>& UIActionSheet::onScreen() {
    static Ref<UIActionSheet> sheet;
    return sheet;
}

Ref<UIActionSheet>
UIActionSheet::initWithTitleDelegateCancelButtonTitleDestructiveButtonTitleOtherButtonTitles(
    std::string title, const Ref<NSObject>& delegate, std::optional<std::string> cancel,
    std::optional<std::string> destructive, std::vector<std::string> others) {
    auto sheet = std::make_shared<UIActionSheet>(std::move(title), delegate);
    if (destructive)
        sheet->addButtonWithTitle(*destructive);
    for (auto& other : others)
        sheet->addButtonWithTitle(std::move(other));
    // Cancel is added last: after one destructive and two other titles it gets index 3.
    if (cancel)
        sheet->setCancelButtonIndex(sheet->addButtonWithTitle(*cancel));
    return sheet;
}

long UIActionSheet::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return numberOfButtons() - 1;
}

std::string UIActionSheet::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<std::size_t>(index)] : "";
}

void UIActionSheet::showInView(const Ref<UIView>& view) {
    visible_ = true;
    superview_ = view;
    onScreen() = retained(this);
}

void UIActionSheet::dismissWithClickedButtonIndexAnimated(long index, bool) {
    if (!visible_)
        return;
    visible_ = false;
    // Emptying the slot may drop the last outside reference, and the members are still needed
    // below.
    auto self = retained(this);
    // A sheet shown later may have taken the slot, and it must stay there.
    if (onScreen() == self)
        onScreen().reset();
    if (auto delegate = std::dynamic_pointer_cast<UIActionSheetDelegate>(delegate_.lock()))
        delegate->actionSheetClickedButtonAtIndex(this, index);
}
