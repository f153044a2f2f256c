#pragma once

#include <Foundation/NSObject.h>

class UIEvent final : public NSObject {
  public:
    std::string className() const override { return "UIEvent"; }
};
