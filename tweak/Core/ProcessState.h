#pragma once

#include <Core/TweakSettings.h>
#include <Foundation/NSString.h>

class UIAlertView;

// The values that several parts of the library share inside SpringBoard. They live from the
// library's loading to the end of the process and are touched only on the main thread, so no
// lock guards them.
namespace halvio {

extern TweakSettings tweakSettings;
extern bool windowVisible;
extern bool appDisabled;
extern Ref<NSString> frontAppIdentifier;
extern Ref<UIAlertView> noticeAlert;

} // namespace halvio
