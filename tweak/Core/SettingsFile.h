#pragma once

#include <Foundation/NSDictionary.h>

namespace halvio {

// One file read of the settings: the whole file, loaded afresh at the moment of use. Nothing
// when it is missing or unreadable, which every reader takes as the keys' defaults.
Ref<NSDictionary> readSettingsFile();

// "enabled" as the listeners test it at every event: on when missing or true.
bool extensionEnabledInFile();

} // namespace halvio
