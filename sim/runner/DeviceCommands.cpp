#include <profile/DeviceSettings.h>
#include <runner/Commands.h>
#include <script/NumberWord.h>

namespace sim {

Answer deviceCommand(CommandContext& context) {
    if (context.device.booted())
        throw ScriptFailure::script(
            "the profile is fixed at boot; give device settings before boot");
    const auto& words = context.words();
    for (std::size_t i = 1; i < words.size(); ++i) {
        auto equals = words[i].find('=');
        if (equals == std::string::npos)
            throw ScriptFailure::script("expected KEY=VALUE, not '" + words[i] + "'");
        if (auto set = setDeviceSetting(context.device.profile(), words[i].substr(0, equals),
                                        words[i].substr(equals + 1));
            !set)
            throw ScriptFailure::script(set.error());
    }
    return {};
}

Answer bootCommand(CommandContext& context) {
    context.device.boot();
    return {};
}

Answer respringCommand(CommandContext& context) {
    context.device.respring();
    return {};
}

// The death is the answer, and the run goes on for the script to look at the device and
// respring.
Answer crashCommand(CommandContext& context) {
    return {context.device.crash(request::kSpringBoard), {}};
}

// `lock` and `unlock`.
// SpringBoard is told first: a lock or a turn it could not be told of (it is down, or the device
// has not booted) fails and leaves the profile as it was, which the next SpringBoard starts from.
Answer lockCommand(CommandContext& context) {
    bool locked = context.words()[0] == "lock";
    context.device.send(request::Lock{locked});
    context.device.profile().locked = locked;
    return {};
}

Answer orientCommand(CommandContext& context) {
    int orientation = static_cast<int>(numberArgument(context.words()[1], {1, 6, true}));
    context.device.send(request::Orient{orientation});
    context.device.profile().orient(orientation);
    return {};
}

Answer waitCommand(CommandContext& context) {
    const double seconds = numberArgument(context.words()[1], {.low = 0});
    if (seconds > SimulatedDevice::kLongestWait)
        throw ScriptFailure::usage(
            "'" + context.words()[1] + "' is past the longest wait, " +
            std::to_string(static_cast<long long>(SimulatedDevice::kLongestWait)) + " seconds");
    context.device.wait(seconds);
    return {};
}

Answer notifyCommand(CommandContext& context) {
    context.device.postDarwinNotification(context.words()[2]);
    return {};
}

} // namespace sim
