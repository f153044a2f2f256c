/*
 * Registers the two bulletin class names with the runtime during static initialisation.
 */
#include <BulletinBoard/BBBulletinRequest.h>
#include <runtime/objc.h>

namespace {
[[maybe_unused]] const Class request = platform::runtime::registerClass("BBBulletinRequest", {});
[[maybe_unused]] const Class action = platform::runtime::registerClass("BBAction", {});
} // namespace
