#pragma once

#include <Foundation/NSObject.h>

// The event a touch belongs to; it carries nothing the system reads.
class UIEvent final : public NSObject {};
