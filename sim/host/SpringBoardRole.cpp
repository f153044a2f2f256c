#include "SpringBoardRole.h"

#include "CommonRequests.h"

#include <Activator/LAActivator.h>
#include <Device/Device.h>
#include <GraphicsServices/GraphicsServices.h>
#include <SpringBoard/Backlight.h>
#include <Substrate/SubstrateLoader.h>

namespace sim {
namespace {

// The width and height of a PNG image from its header, or nothing for other bytes.
nlohmann::json pngSize(const Ref<NSData>& data) {
    if (!data || data->length() < 24 || data->bytes().compare(1, 3, "PNG") != 0)
        return nullptr;
    auto read32 = [&](std::size_t at) {
        uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<uint8_t>(data->bytes()[at + i]);
        return value;
    };
    return {read32(16), read32(20)};
}

nlohmann::json describeListeners() {
    auto activator = LAActivator::sharedInstance();
    const double scale = platform::Device::profile().scale;
    nlohmann::json listeners = nlohmann::json::array();
    for (const auto& name : activator->availableListenerNames()) {
        auto listener = activator->listenerForName(name);
        auto text = [](const std::optional<std::string>& value) {
            return value ? nlohmann::json(*value) : nlohmann::json();
        };
        listeners.push_back(
            {{"name", name},
             {"title", text(listener->activatorRequiresLocalizedTitleForListenerName(activator.get(), name))},
             {"description", text(listener->activatorRequiresLocalizedDescriptionForListenerName(activator.get(), name))},
             {"group", text(listener->activatorRequiresLocalizedGroupForListenerName(activator.get(), name))},
             {"icon", pngSize(listener->activatorRequiresSmallIconDataForListenerNameScale(
                          activator.get(), name, &scale))}});
    }
    return listeners;
}

nlohmann::json springBoardState() {
    nlohmann::json levels = nlohmann::json::array();
    for (float level : platform::Backlight::shared().levels())
        levels.push_back(jsonFloat(level));
    nlohmann::json events = nlohmann::json::array();
    for (const auto& delivery : LAActivator::sharedInstance()->deliveries())
        events.push_back({{"listener", delivery.listenerName}, {"handled", delivery.handled}});
    nlohmann::json signals = nlohmann::json::array();
    for (const auto& signal : platform::GraphicsServices::signals())
        signals.push_back({{"application", signal.applicationID}, {"key", signal.key}});
    return {{"brightness", jsonFloat(platform::Backlight::shared().level())},
            {"levels", levels},
            {"events", events},
            {"signals", signals},
            {"listeners", LAActivator::sharedInstance()->availableListenerNames()}};
}

} // namespace

void addSpringBoardRequests(HostProtocol& protocol) {
    addCommonRequests(protocol, [] {
        platform::Substrate::loadLibrariesFor("com.apple.springboard", "SpringBoard");
    });
    protocol.on("activator.send", [](const nlohmann::json& request) {
        auto handled = LAActivator::sharedInstance()->sendEventToListenerNamed(
            request.at("name").get<std::string>());
        if (!handled)
            throw HostError{"no listener is registered under " + request.at("name").get<std::string>()};
        return nlohmann::json(*handled ? "handled" : "unhandled");
    });
    protocol.on("activator.list", [](const nlohmann::json&) { return describeListeners(); });
    protocol.on("brightness", [](const nlohmann::json& request) {
        platform::Backlight::shared().setDirectly(request.at("level").get<float>());
        return nlohmann::json();
    });
    protocol.on("state", [](const nlohmann::json&) { return springBoardState(); });
}

} // namespace sim
