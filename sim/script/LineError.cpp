/*
 * Turns an error's kind into the fixed word that names it in output.
 */
#include <script/LineError.h>

namespace sim {

const char* LineError::kindName() const {
    switch (kind) {
    case ErrorKind::Failed:
        return "failed";
    case ErrorKind::Device:
        return "device";
    case ErrorKind::Hung:
        return "hung";
    case ErrorKind::Crashed:
        return "crashed";
    // Both fall out to the return after the switch.
    case ErrorKind::Usage:
    case ErrorKind::Script:
        break;
    }
    return "script";
}

} // namespace sim
