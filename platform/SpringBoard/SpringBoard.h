#pragma once

#include <UIKit/UIApplication.h>

// SpringBoard's application object. Its front-display methods go through the runtime's method
// table, so a Substrate hook replaces them for every call.
class SpringBoard final : public UIApplication {
  public:
    static Ref<SpringBoard> sharedSpringBoard();

    void frontDisplayDidChange();
    void frontDisplayDidChange(id display);
};
