#pragma once

// The only ways the library reaches the backlight, through SpringBoard's private classes
// looked up by name at each use. Levels run from 0.0 to 1.0; a set level may lie outside.
namespace halvio {

// The level in force; 0 where the system lacks the reading, as a message to nothing answers.
float readBacklightLevel();
// Applies at once: the next read returns it.
void setBacklightLevel(float level);
// Stores the level in SpringBoard's preferences and signals the change. Callers make it only
// on the iOS 8 releases.
void writeSpringBoardBacklightLevel(float level);
// Puts a reading at or beyond an end of the scale back to that end; at most one set.
void correctBacklightRange(float reading);

} // namespace halvio
