#include <profile/DeviceSettings.h>
#include <runner/Commands.h>
#include <script/NumberWord.h>

namespace sim {

LineResult<Answer> deviceCommand(CommandContext& context) {
    if (context.device.booted())
        return LineError::script("the profile is fixed at boot; give device settings before boot");
    const auto& words = context.words();
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto equals = words[i].find('=');
        if (equals == std::string::npos)
            return LineError::script("expected KEY=VALUE, not '" + words[i] + "'");
        TRY(setDeviceSetting(context.device.profile(), words[i].substr(0, equals),
                             words[i].substr(equals + 1)));
    }
    return Answer{};
}

LineResult<Answer> bootCommand(CommandContext& context) {
    TRY(context.device.boot());
    return Answer{};
}

LineResult<Answer> respringCommand(CommandContext& context) {
    TRY(context.device.respring());
    return Answer{};
}

// The death is the answer, and the run goes on for the script to look at the device and
// respring.
LineResult<Answer> crashCommand(CommandContext& context) {
    return Answer{TRY(context.device.crash(request::kSpringBoard)), {}};
}

// `lock` and `unlock`.
// SpringBoard is told first: a lock or a turn it could not be told of (it is down, or the device
// has not booted) fails and leaves the profile as it was, which the next SpringBoard starts from.
LineResult<Answer> lockCommand(CommandContext& context) {
    bool locked = context.words()[0] == "lock";
    TRY(context.device.send(request::Lock{locked}));
    context.device.profile().locked = locked;
    return Answer{};
}

LineResult<Answer> orientCommand(CommandContext& context) {
    int orientation = static_cast<int>(TRY(numberArgument(context.words()[1], {1, 6, true})));
    TRY(context.device.send(request::Orient{orientation}));
    context.device.profile().orient(orientation);
    return Answer{};
}

LineResult<Answer> waitCommand(CommandContext& context) {
    const double seconds = TRY(numberArgument(context.words()[1], {.low = 0}));
    if (seconds > SimulatedDevice::kLongestWait)
        return LineError::usage(
            "'" + context.words()[1] + "' is past the longest wait, " +
            std::to_string(static_cast<long long>(SimulatedDevice::kLongestWait)) + " seconds");
    TRY(context.device.wait(seconds));
    return Answer{};
}

LineResult<Answer> notifyCommand(CommandContext& context) {
    TRY(context.device.postDarwinNotification(context.words()[2]));
    return Answer{};
}

} // namespace sim
