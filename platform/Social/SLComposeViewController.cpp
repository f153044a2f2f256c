/*
 * Creates a post sheet only when the device profile offers the service, and hands the user's
 * choice to the completion handler.
 */
#include <Social/SLComposeViewController.h>

#include <Device/Device.h>

bool SLComposeViewController::isAvailableForServiceType(const std::string& serviceType) {
    return serviceType == SLServiceTypeTwitter && platform::Device::profile().twitter;
}

Ref<SLComposeViewController>
SLComposeViewController::composeViewControllerForServiceType(const std::string& serviceType) {
    if (!isAvailableForServiceType(serviceType))
        return nullptr;
    return std::make_shared<SLComposeViewController>(serviceType);
}

void SLComposeViewController::finish(SLComposeViewControllerResult result) {
    // The handler may dismiss this very controller; keep it alive through the call.
    auto self = shared_from_this();
    // The handler is called through a copy, so it may replace handler_ while it runs; an empty one
    // is skipped.
    if (auto handler = handler_)
        handler(result);
}
