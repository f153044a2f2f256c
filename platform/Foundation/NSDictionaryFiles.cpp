#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyList.h>

#include <CoreFoundation/RunLoop.h>
#include <Device/FileLayer.h>
#include <Foundation/UnreadableFile.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The virtual clock starts at 2026-01-01 00:00:00 UTC.
constexpr double kBootMoment = 788918400.0;

// The lists last read on this thread, by device path, each with the bytes it was parsed from.
// Every use still opens and reads the whole file; only when the bytes read are those last parsed
// for that path is the parse skipped and the same value handed out again. Parsed values are
// immutable throughout, so the one value can go to every reader; mutable readers copy it.
class ParsedLists final {
  public:
    static ParsedLists& forThisThread() {
        thread_local ParsedLists lists;
        return lists;
    }

    // The file's list; nothing when it cannot be read or holds no list.
    id read(std::string_view path) {
        auto entry = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.path == path; });
        const auto bytes = platform::FileLayer::readFileInto(path, buffer_);
        if (!bytes) {
            if (entry != entries_.end())
                entries_.erase(entry);
            return nullptr;
        }
        if (entry != entries_.end() && entry->bytes() == *bytes)
            return use(entry).value;
        id value = PropertyList::parse(*bytes);
        if (bytes->size() > kLargestKept) {
            if (entry != entries_.end())
                entries_.erase(entry);
            return value;
        }
        if (entry == entries_.end())
            entry = add(path);
        Entry& kept = use(entry);
        // The entry takes the buffer just read, and the reads go on in the entry's old one.
        std::swap(kept.buffer, buffer_);
        kept.length = bytes->size();
        kept.value = value;
        return value;
    }

  private:
    struct Entry {
        std::string path;
        platform::ReadBuffer buffer;
        std::size_t length = 0;
        id value;
        std::string_view bytes() const { return std::string_view(buffer.data(), length); }
    };
    using Entries = std::vector<Entry>;

    // A few files are read over and over (the settings at every touch); the rest once or
    // seldom, and those soon give way. Large files are parsed at each use and never held.
    static constexpr std::size_t kEntries = 4;
    static constexpr std::size_t kLargestKept = 1 << 20;

    // The entry moved to the back, where the most recently used one stays.
    Entry& use(Entries::iterator entry) {
        std::rotate(entry, entry + 1, entries_.end());
        return entries_.back();
    }

    Entries::iterator add(std::string_view path) {
        if (entries_.size() == kEntries)
            entries_.erase(entries_.begin());
        entries_.push_back({std::string(path), {}, 0, nullptr});
        return entries_.end() - 1;
    }

    Entries entries_;
    platform::ReadBuffer buffer_;
};

} // namespace

Ref<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view path) {
    return objc_cast<NSDictionary>(ParsedLists::forThisThread().read(path));
}

// Always a copy: the list read may be the one other readers hold.
Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithContentsOfFile(std::string_view path) {
    auto dictionary = NSDictionary::dictionaryWithContentsOfFile(path);
    return dictionary ? dictionary->mutableCopy() : nullptr;
}

bool NSDictionary::writeToFileAtomically(std::string_view path, bool) const {
    // A file this would replace that is no readable list keeps its bytes beside it.
    platform::keepUnreadableFileAside(std::string(path), "writeToFile");
    // Always through a temporary file: a reader never sees half a list. XML, unless that would
    // lose a value.
    return platform::FileLayer::writeFileAtomically(path, PropertyList::serializeForFile(*this));
}

Ref<NSData> NSData::dataWithContentsOfFile(std::string_view path) {
    auto bytes = platform::FileLayer::readFile(path);
    return bytes ? std::make_shared<NSData>(std::move(*bytes)) : nullptr;
}

Ref<NSDate> NSDate::date() {
    return dateWithTimeIntervalSinceReferenceDate(kBootMoment + platform::RunLoop::main().now());
}
