#pragma once

#include <Foundation/NSObject.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class NSMutableDictionary;

// A dictionary from key strings to objects, as property lists hold them.
class NSDictionary : public NSObject {
  public:
    // The entries, kept sorted by key with no key twice.
    using Entry = std::pair<std::string, id>;
    using Storage = std::vector<Entry>;

    // Marks entries already sorted by key with no key twice, as sortEntries leaves them.
    struct SortedTag {};
    static constexpr SortedTag sorted{};

    NSDictionary() = default;
    // Entries in any order: sorted here, and of a key given twice the first entry is kept.
    explicit NSDictionary(Storage entries);
    NSDictionary(SortedTag, Storage entries) : entries_(std::move(entries)) {}

    // Sorts entries appended in any order by key, which costs one pass when they came in
    // order. Of a key given twice the last entry is kept, as the platform's readers of a list
    // keep the value read last.
    static void sortEntries(Storage& entries);

    // The file's top-level dictionary; nothing when the file is missing, unreadable, malformed
    // or holds another kind of value at its top level. The file is read whole at every call; when
    // it holds the bytes it held at this thread's last read of the path, the dictionary parsed
    // then is handed out again. No reader can change it.
    static Ref<NSDictionary> dictionaryWithContentsOfFile(std::string_view path);

    id objectForKey(std::string_view key) const;
    id valueForKey(std::string_view key) const { return objectForKey(key); }
    std::size_t count() const { return entries_.size(); }
    const Storage& entries() const { return entries_; }
    Ref<NSMutableDictionary> mutableCopy() const;

    // Writes the dictionary as an XML property list; atomically through a temporary file in the
    // same folder when asked. True when the file was written.
    bool writeToFileAtomically(std::string_view path, bool atomically) const;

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
};
