// A host source including a header of a room above the host's: its include roots do not find it.
#include <runner/CommandForm.h>
