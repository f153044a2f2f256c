#include <Foundation/NSData.h>
#include <Foundation/NSDate.h>
#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyList.h>

#include <CoreFoundation/RunLoop.h>
#include <Device/FileLayer.h>
#include <Device/UnreadableFile.h>

namespace {
// The virtual clock starts at 2026-01-01 00:00:00 UTC.
constexpr double kBootMoment = 788918400.0;
} // namespace

Ref<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view path) {
    auto bytes = platform::FileLayer::readFile(path);
    if (!bytes)
        return nullptr;
    return objc_cast<NSDictionary>(PropertyList::parse(*bytes));
}

Ref<NSMutableDictionary> NSMutableDictionary::dictionaryWithContentsOfFile(std::string_view path) {
    auto dictionary = NSDictionary::dictionaryWithContentsOfFile(path);
    if (!dictionary)
        return nullptr;
    if (auto mutableDictionary = objc_cast<NSMutableDictionary>(dictionary))
        return mutableDictionary;
    return dictionary->mutableCopy();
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
