/*
 * Defines the shared state with the values it has before start-up.
 */
#include <Core/ProcessState.h>

namespace halvio {

TweakSettings tweakSettings;
bool windowVisible = false;
bool appDisabled = false;
Ref<NSString> frontAppIdentifier;
Ref<UIAlertView> noticeAlert;

} // namespace halvio
