#pragma once

#include <Foundation/NSObject.h>

// SpringBoard's private brightness controller, reached by name.
class SBBrightnessController final : public NSObject {
  public:
    static Ref<SBBrightnessController> sharedBrightnessController();
    void setBrightnessLevel(float level);
};
