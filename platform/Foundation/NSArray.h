/*
 * Holds strong references in a vector, and the mutable subclass appends to or empties that same
 * protected storage in place.
 */
#pragma once

#include <Foundation/NSObject.h>

#include <vector>

class NSArray : public NSObject {
  public:
    NSArray() = default;
    explicit NSArray(std::vector<id> objects) : objects_(std::move(objects)) {}

    std::size_t count() const { return objects_.size(); }
    /* Bounds are checked: an index equal to count() or beyond throws std::out_of_range. */
    const id& objectAtIndex(std::size_t index) const { return objects_.at(index); }
    const std::vector<id>& objects() const { return objects_; }

    bool isEqual(const NSObject& other) const override;

  protected:
    std::vector<id> objects_;
};

class NSMutableArray final : public NSArray {
  public:
    using NSArray::NSArray;
    void addObject(id object) { objects_.push_back(std::move(object)); }
    void removeAllObjects() { objects_.clear(); }
};
