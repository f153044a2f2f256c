#include <CoreFoundation/CFPreferences.h>

#include <Device/FileLayer.h>
#include <Device/FileLock.h>
#include <Foundation/NSString.h>
#include <Foundation/PropertyList.h>
#include <Foundation/UnreadableFile.h>

namespace platform::Preferences {
namespace {

std::size_t& requestCounter() {
    static std::size_t count = 0;
    return count;
}

bool isDomainName(std::string_view domain) {
    return !domain.empty() && domain != "." && domain != ".." &&
           domain.find('/') == std::string_view::npos &&
           domain.find('\0') == std::string_view::npos;
}

} // namespace

std::optional<std::string> pathForDomain(std::string_view domain, std::string_view user) {
    if (!isDomainName(domain))
        return std::nullopt;
    std::string folder = user == kCFPreferencesAnyUser ? "/Library/Preferences/"
                                                       : "/var/mobile/Library/Preferences/";
    return folder + std::string(domain) + ".plist";
}

std::size_t readRequests() {
    return requestCounter();
}

// The domain's values as the file holds them; empty when it holds nothing readable.
Ref<NSDictionary> readDomain(std::string_view domain, std::string_view user) {
    ++requestCounter();
    auto path = pathForDomain(domain, user);
    auto values = path ? NSDictionary::dictionaryWithContentsOfFile(*path) : nullptr;
    return values ? values : std::make_shared<NSDictionary>();
}

void writeValue(std::string_view key, const id& value, std::string_view domain,
                std::string_view user) {
    auto path = pathForDomain(domain, user);
    if (!path)
        return;
    FileLock lock(*path);
    auto current = NSMutableDictionary::dictionaryWithContentsOfFile(*path);
    if (!current) {
        keepUnreadableFileAside(*path, "preferences");
        current = NSMutableDictionary::dictionary();
    }
    if (value)
        current->setObjectForKey(value, std::string(key));
    else
        current->removeObjectForKey(key);
    // The preferences system has no way to report a failed write; the file stays as it was.
    static_cast<void>(FileLayer::writeFileAtomically(
        *path,
        platform::PropertyList::serialize(*current, platform::PropertyList::Format::Binary)));
}

} // namespace platform::Preferences

using platform::Preferences::readDomain;

Ref<NSArray> CFPreferencesCopyKeyList(CFStringRef domain, CFStringRef user, CFStringRef) {
    auto values = readDomain(domain, user);
    if (values->count() == 0)
        return nullptr;
    std::vector<id> keys;
    keys.reserve(values->count());
    for (const auto& [key, value] : values->entries())
        keys.push_back(NSString::stringWithString(key));
    return std::make_shared<NSArray>(std::move(keys));
}

namespace {

// Whether the keys are every key of the values, in their order, as a key list gives them.
bool namesEveryKey(const NSArray& keys, const NSDictionary& values) {
    if (keys.count() != values.count())
        return false;
    auto entry = values.entries().begin();
    for (const auto& key : keys.objects()) {
        const auto* name = dynamic_cast<const NSString*>(key.get());
        if (!name || name->UTF8String() != entry->first)
            return false;
        ++entry;
    }
    return true;
}

} // namespace

Ref<NSDictionary> CFPreferencesCopyMultiple(const NSArray* keys, CFStringRef domain,
                                            CFStringRef user, CFStringRef) {
    // The dictionary read is immutable, so when it is the answer it is handed out as it is.
    auto values = readDomain(domain, user);
    if (!keys || namesEveryKey(*keys, *values))
        return values;
    // One search per key. Keys asked for in order, as a key list gives them, are sorted
    // already; the dictionary sorts any others and keeps the first of a key asked for twice.
    NSDictionary::Storage chosen;
    chosen.reserve(keys->objects().size());
    for (const auto& key : keys->objects()) {
        const auto* name = dynamic_cast<const NSString*>(key.get());
        auto value = name ? values->objectForKey(name->UTF8String()) : nullptr;
        if (value)
            chosen.emplace_back(name->UTF8String(), std::move(value));
    }
    return std::make_shared<NSDictionary>(std::move(chosen));
}

id CFPreferencesCopyValue(CFStringRef key, CFStringRef domain, CFStringRef user, CFStringRef) {
    return readDomain(domain, user)->objectForKey(key);
}

void CFPreferencesSetValue(CFStringRef key, id value, CFStringRef domain, CFStringRef user,
                           CFStringRef) {
    platform::Preferences::writeValue(key, value, domain, user);
}

bool CFPreferencesSynchronize(CFStringRef domain, CFStringRef, CFStringRef) {
    return platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser).has_value();
}
