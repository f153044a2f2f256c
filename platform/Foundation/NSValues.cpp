#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>

#include <algorithm>
#include <cmath>

namespace {

bool equalObjects(const id& a, const id& b) {
    if (a == nullptr || b == nullptr) {
        return a == b;
    }
    return a->isEqual(*b);
}

} // namespace

// Answered by the classes that have hookable methods; everything else responds to nothing beyond
// its C++ interface.
bool NSObject::respondsToSelector(std::string_view) const {
    return false;
}

bool NSData::isEqual(const NSObject& other) const {
    const auto* data = dynamic_cast<const NSData*>(&other);
    return data != nullptr && data->bytes_ == bytes_;
}

// Equal moments, and NaN equals NaN as for numbers.
bool NSDate::isEqual(const NSObject& other) const {
    const auto* date = dynamic_cast<const NSDate*>(&other);
    return date != nullptr &&
           (date->seconds_ == seconds_ || (std::isnan(date->seconds_) && std::isnan(seconds_)));
}

bool NSArray::isEqual(const NSObject& other) const {
    const auto* array = dynamic_cast<const NSArray*>(&other);
    return array != nullptr && std::equal(objects_.begin(), objects_.end(), array->objects_.begin(),
                                          array->objects_.end(), equalObjects);
}

bool NSDictionary::isEqual(const NSObject& other) const {
    const auto* dictionary = dynamic_cast<const NSDictionary*>(&other);
    return dictionary != nullptr &&
           std::equal(entries_.begin(), entries_.end(), dictionary->entries_.begin(),
                      dictionary->entries_.end(), [](const auto& a, const auto& b) {
                          return a.first == b.first && equalObjects(a.second, b.second);
                      });
}

id NSDictionary::objectForKey(std::string_view key) const {
    const auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : found->second;
}

Ref<NSMutableDictionary> NSDictionary::mutableCopy() const {
    return std::make_shared<NSMutableDictionary>(entries_);
}

// Setting nothing removes the key, so that a dictionary never holds a null value.
void NSMutableDictionary::setObjectForKey(id object, std::string key) {
    if (object == nullptr) {
        removeObjectForKey(key);
        return;
    }
    entries_.insert_or_assign(std::move(key), std::move(object));
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) {
    const auto found = entries_.find(key);
    if (found != entries_.end()) {
        entries_.erase(found);
    }
}
