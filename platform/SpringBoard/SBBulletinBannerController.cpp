#include <SpringBoard/SBBulletinBannerController.h>

#include <Device/Device.h>
#include <runtime/objc.h>

namespace {
[[maybe_unused]] const Class registered =
    platform::runtime::registerClass("SBBulletinBannerController", {});
constexpr std::string_view kThreeArgumentCall = "observer:addBulletin:forFeed:";
constexpr std::string_view kFiveArgumentCall =
    "observer:addBulletin:forFeed:playLightsAndSirens:withReply:";
} // namespace

Ref<SBBulletinBannerController> SBBulletinBannerController::sharedInstance() {
    static auto controller = std::make_shared<SBBulletinBannerController>();
    return controller;
}

void SBBulletinBannerController::observerAddBulletinForFeed(id, Ref<BBBulletinRequest> bulletin,
                                                            long feed) {
    // A request that could not be made (its class missing) shows nothing.
    if (!bulletin)
        return;
    postings_.push_back({std::move(bulletin), feed, std::string(kThreeArgumentCall), false});
}

void SBBulletinBannerController::observerAddBulletinForFeedPlayLightsAndSirensWithReply(
    id, Ref<BBBulletinRequest> bulletin, long feed, bool playLightsAndSirens,
    std::function<void()> reply) {
    if (!bulletin || !respondsToSelector(kFiveArgumentCall))
        return;
    postings_.push_back({std::move(bulletin), feed, std::string(kFiveArgumentCall), playLightsAndSirens});
    if (reply)
        reply();
}

bool SBBulletinBannerController::respondsToSelector(std::string_view selector) const {
    if (selector == kFiveArgumentCall)
        return platform::Device::profile().bannerHasFiveArgumentCall();
    return selector == kThreeArgumentCall;
}
