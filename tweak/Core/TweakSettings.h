#pragma once

#include <cstdint>

namespace halvio {

// The snapshot of the seven held settings. loadSettings is its only writer and fills every
// field at each load, so a key removed from the domain goes back to its default.
struct TweakSettings {
    bool autoDismiss = true;
    float dismissTime = 5.0f;
    int32_t alertStyle = 0;
    float setAlpha = 0.1f;
    bool lumaStep = false;
    float Increment = 0.05f;
    bool forceMode = false;
};

} // namespace halvio
