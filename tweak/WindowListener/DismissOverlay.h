#pragma once

namespace halvio {

// Closes the overlay from outside the toggle: hides the window, clears windowVisible,
// dismisses the alert notice, and puts a level that swipes left beyond an end back to it.
void dismissOverlay();

} // namespace halvio
