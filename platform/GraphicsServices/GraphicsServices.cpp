#include <GraphicsServices/GraphicsServices.h>

namespace platform::GraphicsServices {
namespace {
std::vector<Signal>& record() {
    static std::vector<Signal> sent;
    return sent;
}
} // namespace
const std::vector<Signal>& signals() { return record(); }
} // namespace platform::GraphicsServices

void GSSendAppPreferencesChanged(CFStringRef applicationID, CFStringRef key) {
    platform::GraphicsServices::record().push_back({std::string(applicationID), std::string(key)});
}
