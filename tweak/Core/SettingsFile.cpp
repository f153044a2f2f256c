/*
 * Reads the settings from disk at each call, so no cached copy can go stale.
 */
#include <Core/SettingsFile.h>

#include <Core/SettingsKeys.h>

namespace halvio {

Ref<NSDictionary> readSettingsFile() {
    return NSDictionary::dictionaryWithContentsOfFile(kSettingsFile);
}

bool extensionEnabledInFile() {
    auto settings = readSettingsFile();
    auto enabled = settings ? settings->objectForKey(kEnabledKey) : nullptr;
    // Only a stored false value disables; a missing file or key enables.
    return !enabled || enabled->boolValue();
}

} // namespace halvio
