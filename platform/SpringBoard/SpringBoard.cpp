#include <SpringBoard/SpringBoard.h>

#include <Device/Device.h>
#include <Device/Recorder.h>
#include <SpringBoard/FrontApplication.h>
#include <runtime/objc.h>

namespace {

void originalFrontDisplayDidChange(SpringBoard*, SEL) {
    platform::Recorder::shared().originalCalled();
}
void originalFrontDisplayDidChangeWith(SpringBoard*, SEL, id) {
    platform::Recorder::shared().originalCalled();
}

// The class's methods are those of the release the device runs.
void registerSpringBoardClass(const platform::DeviceProfile& profile) {
    std::map<std::string, IMP, std::less<>> methods;
    if (profile.runsPlainFrontDisplayCall())
        methods["frontDisplayDidChange"] = reinterpret_cast<IMP>(originalFrontDisplayDidChange);
    if (profile.runsArgumentFrontDisplayCall())
        methods["frontDisplayDidChange:"] =
            reinterpret_cast<IMP>(originalFrontDisplayDidChangeWith);
    platform::runtime::registerClass("SpringBoard", std::move(methods));
}

[[maybe_unused]] const bool registered = [] {
    platform::Device::onConfigure(registerSpringBoardClass);
    return true;
}();

} // namespace

Ref<SpringBoard> SpringBoard::sharedSpringBoard() {
    static auto springBoard = std::make_shared<SpringBoard>();
    return springBoard;
}

void SpringBoard::frontDisplayDidChange() {
    platform::runtime::send(objc_getClass("SpringBoard"), this, "frontDisplayDidChange");
}

void SpringBoard::frontDisplayDidChange(id display) {
    platform::runtime::send(objc_getClass("SpringBoard"), this, "frontDisplayDidChange:", display);
}

namespace platform {

FrontApplication& FrontApplication::shared() {
    static FrontApplication front;
    return front;
}

void FrontApplication::change(std::optional<std::string> bundleIdentifier) {
    if (!bundleIdentifier)
        application_.reset();
    else
        application_ = std::make_shared<SBApplication>(
            bundleIdentifier->empty() ? nullptr : NSString::stringWithString(*bundleIdentifier));
    ++changes_;
    auto springBoard = SpringBoard::sharedSpringBoard();
    const auto& profile = Device::profile();
    if (profile.runsPlainFrontDisplayCall())
        springBoard->frontDisplayDidChange();
    if (profile.runsArgumentFrontDisplayCall())
        springBoard->frontDisplayDidChange(application_);
}

} // namespace platform
