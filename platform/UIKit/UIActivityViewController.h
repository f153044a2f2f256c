/*
 * Carries the items to share and the caller's own activities, both moved in at construction and
 * read-only afterwards.
 */
#pragma once

#include <UIKit/UIViewController.h>

#include <vector>

// The system share sheet over the given items.
class UIActivityViewController final : public UIViewController {
  public:
    UIActivityViewController(std::vector<id> items, std::vector<id> activities)
        : items_(std::move(items)), activities_(std::move(activities)) {}
    static Ref<UIActivityViewController>
    initWithActivityItemsApplicationActivities(std::vector<id> items, std::vector<id> activities) {
        return std::make_shared<UIActivityViewController>(std::move(items), std::move(activities));
    }
    const std::vector<id>& activityItems() const { return items_; }
    // Gives only the number of activities, whereas the items can be read in full.
    std::size_t applicationActivities() const { return activities_.size(); }

  private:
    std::vector<id> items_;
    std::vector<id> activities_;
};
