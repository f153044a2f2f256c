#include <profile/DeviceSettings.h>
#include <runner/Commands.h>

namespace sim {

LineResult<Answer> deviceCommand(CommandContext& context, const Arguments& arguments) {
    if (context.device.booted())
        return LineError::script("the profile is fixed at boot; give device settings before boot");
    for (const auto& setting : arguments.words("KEY=VALUE")) {
        auto equals = setting.find('=');
        if (equals == std::string::npos)
            return LineError::script("expected KEY=VALUE, not '" + setting + "'");
        TRY(setDeviceSetting(context.device.profile(), setting.substr(0, equals),
                             setting.substr(equals + 1)));
    }
    return Answer{};
}

LineResult<Answer> bootCommand(CommandContext& context, const Arguments&) {
    TRY(context.device.boot());
    return Answer{};
}

LineResult<Answer> respringCommand(CommandContext& context, const Arguments&) {
    TRY(context.device.respring());
    return Answer{};
}

// The death is the answer, and the run goes on for the script to look at the device and
// respring.
LineResult<Answer> crashCommand(CommandContext& context, const Arguments&) {
    return Answer{TRY(context.device.crash(request::kSpringBoard)), {}};
}

namespace {

// SpringBoard is told first: a lock or a turn it could not be told of (it is down, or the device
// has not booted) fails and leaves the profile as it was, which the next SpringBoard starts from.
LineResult<Answer> lockAs(CommandContext& context, bool locked) {
    TRY(context.device.send(request::Lock{locked}));
    context.device.profile().locked = locked;
    return Answer{};
}

} // namespace

LineResult<Answer> lockCommand(CommandContext& context, const Arguments&) {
    return lockAs(context, true);
}

LineResult<Answer> unlockCommand(CommandContext& context, const Arguments&) {
    return lockAs(context, false);
}

LineResult<Answer> orientCommand(CommandContext& context, const Arguments& arguments) {
    const int orientation = static_cast<int>(arguments.number("N"));
    TRY(context.device.send(request::Orient{orientation}));
    context.device.profile().orient(orientation);
    return Answer{};
}

LineResult<Answer> waitCommand(CommandContext& context, const Arguments& arguments) {
    const double seconds = arguments.number("SECONDS");
    if (seconds > SimulatedDevice::kLongestWait)
        return LineError::usage(
            "'" + arguments.word("SECONDS") + "' is past the longest wait, " +
            std::to_string(static_cast<long long>(SimulatedDevice::kLongestWait)) + " seconds");
    TRY(context.device.wait(seconds));
    return Answer{};
}

LineResult<Answer> notifyCommand(CommandContext& context, const Arguments& arguments) {
    TRY(context.device.postDarwinNotification(arguments.word("NAME")));
    return Answer{};
}

} // namespace sim
