/*
 * Holds the virtual time in one function-local static, starting at 0, which advanceTo can only
 * raise.
 */
#include <Device/Clock.h>

#include <algorithm>

namespace platform::Clock {
namespace {
double& current() {
    static double seconds = 0;
    return seconds;
}
} // namespace

double now() {
    return current();
}

void advanceTo(double moment) {
    current() = std::max(current(), moment);
}

} // namespace platform::Clock
