/*
 * Declares the windowless brightness listener, one class that serves both directions. Activator
 * calls the overrides: activatorReceiveEvent decides whether an event counts and passes the
 * current level to step, which picks the direction from status_. The others only answer questions
 * about how to present the listener.
 */
#pragma once

#include <Activator/LAActivator.h>

#include <cstdint>

namespace halvio {

// One step brighter (status 0) or darker (any other status) per Activator event, with no window.
class BrightnessListener final : public NSObject, public LAListener {
  public:
    explicit BrightnessListener(int32_t status) : status_(status) {}
    static Ref<BrightnessListener> initWithStatus(int32_t status) {
        return std::make_shared<BrightnessListener>(status);
    }

    int32_t status() const { return status_; }

    void activatorReceiveEvent(LAActivator* activator, LAEvent* event) override;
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

  private:
    // Works from the level its caller has read, so the target and the test for the end of the
    // scale rest on the same reading.
    void step(float level) const;

    // Set at construction and without a setter, so a listener keeps its direction for life.
    int32_t status_;
};

} // namespace halvio
