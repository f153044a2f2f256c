/*
 * Compares data, dates, arrays and dictionaries by value, and keeps dictionary entries in key
 * order. Containers compare their elements through a shared helper, so nested ones are compared in
 * turn. Lookup, insertion and removal are binary searches that rely on entries being sorted with
 * no key twice.
 */
#include <Foundation/NSArray.h>
#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Two nulls are equal and a null equals nothing else; the test comes first because isEqual needs
// an object on both sides.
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
    // Both sides are sorted by key, so equal dictionaries line up entry for entry whatever order
    // they were filled in.
    return dictionary != nullptr &&
           std::equal(entries_.begin(), entries_.end(), dictionary->entries_.begin(),
                      dictionary->entries_.end(), [](const auto& a, const auto& b) {
                          return a.first == b.first && equalObjects(a.second, b.second);
                      });
}

namespace {
bool keyBefore(const NSDictionary::Entry& entry, std::string_view key) {
    return std::string_view(entry.first) < key;
}
bool entryBefore(const NSDictionary::Entry& a, const NSDictionary::Entry& b) {
    return a.first < b.first;
}
bool sameKey(const NSDictionary::Entry& a, const NSDictionary::Entry& b) {
    return a.first == b.first;
}
} // namespace

NSDictionary::NSDictionary(Storage entries) : entries_(std::move(entries)) {
    // A pair not strictly ascending is either out of order or a repeated key, so finding none
    // proves the entries need no work.
    if (std::adjacent_find(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return !(a.first < b.first);
        }) == entries_.end()) {
        return;
    }
    // Stable, so entries of one key stay in the order given and unique keeps the first: b=1, a=2,
    // b=3 becomes a=2, b=1.
    std::stable_sort(entries_.begin(), entries_.end(), entryBefore);
    entries_.erase(std::unique(entries_.begin(), entries_.end(), sameKey), entries_.end());
}

void NSDictionary::sortEntries(Storage& entries) {
    if (std::adjacent_find(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return !(a.first < b.first);
        }) == entries.end()) {
        return;
    }
    std::stable_sort(entries.begin(), entries.end(), entryBefore);
    // Of each run of one key, the entry given last.
    auto kept = entries.begin();
    // Here b=1, a=2, b=3 has been sorted to a=2, b=1, b=3; b=1 is skipped because its neighbour
    // has the same key, and b=3 moves into its slot.
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (std::next(entry) != entries.end() && sameKey(*entry, *std::next(entry))) {
            continue;
        }
        if (kept != entry) {
            *kept = std::move(*entry);
        }
        ++kept;
    }
    entries.erase(kept, entries.end());
}

id NSDictionary::objectForKey(std::string_view key) const {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
    // The search stops at the first key not below the one sought, which may be a later key: with a
    // and c held, b lands on c and gives nothing.
    return found == entries_.end() || found->first != key ? nullptr : found->second;
}

Ref<NSMutableDictionary> NSDictionary::mutableCopy() const {
    // The entries are copied but the value objects stay shared; the tag skips a needless order
    // check.
    return std::make_shared<NSMutableDictionary>(sorted, entries_);
}

// Setting nothing removes the key, so that a dictionary never holds a null value.
void NSMutableDictionary::setObjectForKey(id object, std::string key) {
    if (object == nullptr) {
        removeObjectForKey(key);
        return;
    }
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
    if (found != entries_.end() && found->first == key) {
        found->second = std::move(object);
    } else {
        // The search position is where the key belongs, so inserting there keeps the order.
        entries_.emplace(found, std::move(key), std::move(object));
    }
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) {
    const auto found = std::lower_bound(entries_.begin(), entries_.end(), key, keyBefore);
    if (found != entries_.end() && found->first == key) {
        entries_.erase(found);
    }
}
