#include <SpringBoard/SpringBoard.h>

#include <Device/Device.h>
#include <Device/FrontApplication.h>
#include <Device/Recorder.h>
#include <SpringBoard/SBApplication.h>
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

// At each change of the front application SpringBoard runs its front-display methods: the plain
// one before iOS 7 and the one with the new display after (the profile can ask for both).
void frontApplicationChanged() {
    auto springBoard = SpringBoard::sharedSpringBoard();
    const auto& profile = platform::Device::profile();
    if (profile.runsPlainFrontDisplayCall())
        springBoard->frontDisplayDidChange();
    if (profile.runsArgumentFrontDisplayCall())
        springBoard->frontDisplayDidChange(springBoard->_accessibilityFrontMostApplication());
}

[[maybe_unused]] const bool registered = [] {
    platform::Device::onConfigure(registerSpringBoardClass);
    platform::FrontApplication::shared().onChange(frontApplicationChanged);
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
