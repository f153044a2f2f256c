/*
 * Loads a listener's icon from the preference bundle, choosing the file by screen scale.
 */
#include <Core/ListenerIcons.h>

#include <string>

namespace halvio {
namespace {
constexpr const char* kBundleFolder = "/Library/PreferenceBundles/HalvioPro2.bundle/";
}

Ref<NSData> listenerIconData(std::string_view baseName, const double* scale) {
    const double value = scale ? *scale : 0.0;
    // A null scale counts as 0.0 and so takes the @3x file, as 3.0 does.
    const char* suffix = value == 1.0 ? ".png" : value == 2.0 ? "@2x.png" : "@3x.png";
    return NSData::dataWithContentsOfFile(kBundleFolder + std::string(baseName) + suffix);
}

} // namespace halvio
