#pragma once

#include <support/StackFrame.h>

#include <Device/ErrorOr.h>

#include <sys/types.h>

namespace sim {

// The stack of a thread of a child process that a fatal signal stopped in its handler (see
// sim/host/CrashReport.h), innermost first, from where the signal struck out to main: halvio,
// the parent, which the system lets trace its children, attaches to the thread through
// elfutils' libdwfl, unwinds it by the call frame information of each library, names each
// frame by its symbol and its source line from the debug information, a function inlined into
// another as a frame of its own, and detaches. The frames of the handler and of the signal's
// return are left out. An error says why the stack could not be read (ptrace refused, say).
platform::ErrorOr<Stack> readCrashedThread(pid_t process, pid_t thread);

} // namespace sim
