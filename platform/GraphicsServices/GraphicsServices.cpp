/*
 * Passes each preferences-changed signal to the shared recorder as an application and key pair.
 */
#include <GraphicsServices/GraphicsServices.h>

#include <Device/Recorder.h>

#include <string>

void GSSendAppPreferencesChanged(CFStringRef applicationID, CFStringRef key) {
    platform::Recorder::shared().signalSent({std::string(applicationID), std::string(key)});
}
