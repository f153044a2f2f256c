#pragma once

namespace sim {

// Waits, before the process serves its first request, until a debugger has attached to it
// (gdb -p PID) and let it run on, so that a breakpoint can be set in a library it has yet to
// load. Any process of the user's may attach, where the system lets only a parent do so.
void waitForDebugger();

} // namespace sim
