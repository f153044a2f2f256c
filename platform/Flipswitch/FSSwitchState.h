#pragma once

#include <cstdint>

// A switch's state as Flipswitch shows and applies it.
enum FSSwitchState : int32_t {
    FSSwitchStateOff = 0,
    FSSwitchStateOn = 1,
    FSSwitchStateIndeterminate = -1,
};
