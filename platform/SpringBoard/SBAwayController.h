#pragma once

#include <Foundation/NSObject.h>

// The lock controller of the releases before iOS 7, reached by name.
class SBAwayController final : public NSObject {
  public:
    static Ref<SBAwayController> sharedAwayController();
    bool isLocked() const;
};
