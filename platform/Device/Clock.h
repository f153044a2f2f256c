#pragma once

// The process's virtual clock, in seconds since the device started: it moves only when the
// run loop is moved on, and never back.
namespace platform::Clock {

double now();
// Moves the clock to the moment; a moment already passed leaves it where it is.
void advanceTo(double moment);

} // namespace platform::Clock
