/*
 * Keeps a weak, process-wide list of the windows that have been shown and returns it in stacking
 * order. Going from hidden to visible puts a window on the list with a fresh order number; the
 * application's list sorts by level and, within a level, by that number.
 */
#include <UIKit/UIWindow.h>

#include <UIKit/UIApplication.h>

#include <algorithm>

namespace {
std::vector<std::weak_ptr<UIWindow>>& screenWindows() {
    static std::vector<std::weak_ptr<UIWindow>> windows;
    return windows;
}
uint64_t& showCounter() {
    static uint64_t counter = 0;
    return counter;
}
} // namespace

void UIWindow::putOnScreen() {
    order_ = ++showCounter();
    auto self = retained(this);
    auto& windows = screenWindows();
    std::erase_if(windows, [](const auto& window) { return window.expired(); });
    if (std::none_of(windows.begin(), windows.end(),
                     [&](const auto& window) { return window.lock() == self; }))
        windows.push_back(self);
}

void UIWindow::makeKeyAndVisible() {
    setHidden(false);
    UIApplication::sharedApplication()->setKeyWindow(retained(this));
}

bool UIWindow::isKeyWindow() const {
    return UIApplication::sharedApplication()->keyWindow().get() == this;
}

void UIWindow::setHidden(bool hidden) {
    // Only a change from hidden to visible counts as showing, so a window that is already visible
    // keeps its place among its level.
    bool showing = isHidden() && !hidden;
    UIView::setHidden(hidden);
    if (showing)
        putOnScreen();
}

// The application's list of windows is kept here, where windows are put on the screen.
std::vector<Ref<UIWindow>> UIApplication::windows() const {
    std::vector<Ref<UIWindow>> windows;
    for (const auto& window : screenWindows())
        if (auto alive = window.lock())
            windows.push_back(alive);
    // Back to front: a level 0 window shown last still sorts before a level 1000 window shown
    // first.
    std::stable_sort(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
        return a->level_ != b->level_ ? a->level_ < b->level_ : a->order_ < b->order_;
    });
    return windows;
}
