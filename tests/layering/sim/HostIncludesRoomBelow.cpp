// A host source including a header of a room the host stands on: the host's include roots find it.
#include <protocol/HostRequests.h>
