/*
 * Provides an action object that holds no state of its own.
 */
#pragma once

#include <Foundation/NSObject.h>

class BBAction final : public NSObject {
  public:
    static Ref<BBAction> action() { return std::make_shared<BBAction>(); }
};
