#pragma once

#include <Foundation/NSObject.h>

#include <vector>

class NSSet final : public NSObject {
  public:
    explicit NSSet(std::vector<id> objects) : objects_(std::move(objects)) {}
    static Ref<NSSet> setWithObject(id object) {
        return std::make_shared<NSSet>(std::vector<id>{object});
    }

    std::size_t count() const { return objects_.size(); }
    // One of the members, or nothing for an empty set.
    id anyObject() const { return objects_.empty() ? nullptr : objects_.front(); }

  private:
    std::vector<id> objects_;
};
