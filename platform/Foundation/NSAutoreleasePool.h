#pragma once

#include <Foundation/NSObject.h>

// Objects are reference counted through shared pointers, so a pool is only a scope.
class NSAutoreleasePool final : public NSObject {
  public:
    void drain() {}
};
