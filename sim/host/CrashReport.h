#pragma once

namespace sim {

// Makes a fatal signal (a bad access, an abort, a bad instruction or sum) in this process tell
// halvio on the descriptor (kCrashNotice), and stop there until halvio, its parent, has read the
// crashed thread's stack from outside and lets it go. Then the signal takes the course it would
// have taken without this: the handler there was before (a sanitizer's, which prints its own
// report) or the default, so the process still dies by that signal. Nothing is read or
// symbolised in the handler itself, which may only make calls that are safe in one.
void reportCrashesTo(int descriptor);

} // namespace sim
