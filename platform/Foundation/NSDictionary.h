#pragma once

#include <Foundation/NSObject.h>

#include <map>
#include <string>
#include <string_view>

class NSMutableDictionary;

// A dictionary from key strings to objects, as property lists hold them.
class NSDictionary : public NSObject {
  public:
    using Storage = std::map<std::string, id, std::less<>>;

    NSDictionary() = default;
    explicit NSDictionary(Storage entries) : entries_(std::move(entries)) {}

    // The file's top-level dictionary; nothing when the file is missing, unreadable, malformed
    // or holds another kind of value at its top level.
    static Ref<NSDictionary> dictionaryWithContentsOfFile(std::string_view path);

    id objectForKey(std::string_view key) const;
    id valueForKey(std::string_view key) const { return objectForKey(key); }
    std::size_t count() const { return entries_.size(); }
    const Storage& entries() const { return entries_; }
    Ref<NSMutableDictionary> mutableCopy() const;

    // Writes the dictionary as an XML property list; atomically through a temporary file in the
    // same folder when asked. True when the file was written.
    bool writeToFileAtomically(std::string_view path, bool atomically) const;

    std::string className() const override { return "NSDictionary"; }
    bool isEqual(const NSObject& other) const override;

  protected:
    Storage entries_;
};

class NSMutableDictionary final : public NSDictionary {
  public:
    using NSDictionary::NSDictionary;
    static Ref<NSMutableDictionary> dictionary() { return std::make_shared<NSMutableDictionary>(); }
    static Ref<NSMutableDictionary> dictionaryWithContentsOfFile(std::string_view path);

    void setObjectForKey(id object, std::string key);
    void removeObjectForKey(std::string_view key);

    std::string className() const override { return "NSMutableDictionary"; }
};
