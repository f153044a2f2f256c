#pragma once

#include <Activator/LAActivator.h>

class UIGestureRecognizer;
class NSTimer;

namespace halvio {

// The window listener: each event toggles the brightness overlay. It keeps no state of its
// own; everything it consults is process-wide.
class Halvio final : public NSObject, public LAListener {
  public:
    void activatorReceiveEvent(LAActivator* activator, LAEvent* event) override;
    void hideWindow();
    void showWindow();
    void handleLongPressGesture(UIGestureRecognizer* recognizer);
    void dismissTimer(NSTimer* timer);
    std::optional<std::string>
    activatorRequiresLocalizedTitleForListenerName(LAActivator*, const std::string& name) override;
    std::optional<std::string>
    activatorRequiresLocalizedDescriptionForListenerName(LAActivator*,
                                                         const std::string& name) override;
    std::optional<std::string>
    activatorRequiresLocalizedGroupForListenerName(LAActivator*, const std::string& name) override;
    Ref<NSData> activatorRequiresSmallIconDataForListenerNameScale(LAActivator*,
                                                                   const std::string& name,
                                                                   const double* scale) override;
    // Registers the one listener with Activator when the class is loaded.
    static void load();

  private:
    Ref<Halvio> self() { return retained(this); }
    void armDismissTimer();
    void giveNotice();
};

} // namespace halvio
