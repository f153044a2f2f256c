#pragma once

#include <Foundation/NSObject.h>
#include <runtime/objc.h>

class SpringBoard;

namespace halvio {

// The implementations that the two hooks replaced, filled by start-up.
extern IMP originalFrontDisplayDidChange;
extern IMP originalFrontDisplayDidChangeWithDisplay;

// The replacements of SpringBoard's two front-display methods: each calls the replaced one,
// then frontDisplayChanged.
void replacedFrontDisplayDidChange(SpringBoard* self, SEL selector);
void replacedFrontDisplayDidChangeWithDisplay(SpringBoard* self, SEL selector, id display);

// Unless the device is locked: follows the application in front, takes its "HVDisable-" key
// from the settings file into appDisabled, and closes the overlay.
void frontDisplayChanged();

} // namespace halvio
