/*
 * Shows or hides the brightness overlay in answer to Activator events, with windowVisible as the
 * toggle's state. That flag is shared: dismissOverlay clears it too, so after the overlay is
 * closed from elsewhere the next event shows it again. load registers one listener with Activator
 * while the library loads.
 */
#include <WindowListener/Halvio.h>

#include <Core/ListenerIcons.h>
#include <Core/ProcessState.h>
#include <Core/SettingsFile.h>
#include <Foundation/NSAutoreleasePool.h>

namespace halvio {

void Halvio::activatorReceiveEvent(LAActivator*, LAEvent* event) {
    // These tests come before the toggle, so while the extension is off or the application is
    // disabled an event leaves the overlay as it is, shown or hidden.
    if (!extensionEnabledInFile() || appDisabled)
        return;
    if (windowVisible) {
        hideWindow();
        windowVisible = false;
        return;
    }
    showWindow();
    windowVisible = true;
    event->setHandled(true);
}

std::optional<std::string>
Halvio::activatorRequiresLocalizedTitleForListenerName(LAActivator*, const std::string&) {
    return "Halvio";
}

std::optional<std::string>
Halvio::activatorRequiresLocalizedDescriptionForListenerName(LAActivator*, const std::string&) {
    return "Turns the screen brightness.";
}

std::optional<std::string>
Halvio::activatorRequiresLocalizedGroupForListenerName(LAActivator*, const std::string&) {
    return "Halvio Pro2";
}

Ref<NSData> Halvio::activatorRequiresSmallIconDataForListenerNameScale(LAActivator*,
                                                                       const std::string&,
                                                                       const double* scale) {
    return listenerIconData("HVPIcon", scale);
}

void Halvio::load() {
    // Objects autoreleased during registration go at the drain below.
    auto pool = std::make_shared<NSAutoreleasePool>();
    auto listener = std::make_shared<Halvio>();
    LAActivator::sharedInstance()->registerListenerForName(listener, "com.tovalde.halviopro");
    listener.reset();
    pool->drain();
}

namespace {
// Class loading comes before the library's other static initialisers, start-up among them.
__attribute__((constructor(101))) void loadHalvioClass() {
    Halvio::load();
}
} // namespace

} // namespace halvio
