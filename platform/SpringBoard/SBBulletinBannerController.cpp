/*
 * Turns bulletin requests into records on the device's recorder. Both posting calls end in post(),
 * which notes the selector used, so the two can be told apart afterwards. The device profile
 * decides whether the five-argument call exists, and respondsToSelector gives callers the same
 * answer that the call itself obeys.
 */
#include <SpringBoard/SBBulletinBannerController.h>

#include <Device/Device.h>
#include <Device/Recorder.h>
#include <runtime/objc.h>

namespace {
[[maybe_unused]] const Class registered =
    platform::runtime::registerClass("SBBulletinBannerController", {});
constexpr std::string_view kThreeArgumentCall = "observer:addBulletin:forFeed:";
constexpr std::string_view kFiveArgumentCall =
    "observer:addBulletin:forFeed:playLightsAndSirens:withReply:";
// Reports the posted bulletin to the device's record.
void post(const BBBulletinRequest& bulletin, long feed, std::string_view call,
          bool playLightsAndSirens) {
    // A missing string is recorded as no value, which keeps it distinct from an empty one; the
    // dates below are treated alike.
    auto text = [](const Ref<NSString>& value) {
        return value ? std::optional<std::string>(value->UTF8String()) : std::nullopt;
    };
    auto seconds = [](const Ref<NSDate>& value) {
        return value ? std::optional<double>(value->timeIntervalSinceReferenceDate())
                     : std::nullopt;
    };
    // Only the presence of a default action is recorded, not the action itself.
    platform::Recorder::shared().bannerPosted(
        {text(bulletin.title()), text(bulletin.message()), text(bulletin.sectionID()),
         seconds(bulletin.date()), seconds(bulletin.lastInterruptDate()),
         bulletin.defaultAction() != nullptr, feed, std::string(call), playLightsAndSirens});
}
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
    // This call has no argument for lights and sirens, so they are recorded as off.
    post(*bulletin, feed, kThreeArgumentCall, false);
}

void SBBulletinBannerController::observerAddBulletinForFeedPlayLightsAndSirensWithReply(
    id, Ref<BBBulletinRequest> bulletin, long feed, bool playLightsAndSirens,
    std::function<void()> reply) {
    // On a profile without this call nothing is recorded and the reply is not run either.
    if (!bulletin || !respondsToSelector(kFiveArgumentCall))
        return;
    post(*bulletin, feed, kFiveArgumentCall, playLightsAndSirens);
    // The reply is optional and runs after the banner has been recorded.
    if (reply)
        reply();
}

// The three-argument call is present on every profile, while the other is looked up each time, so
// a changed profile takes effect at once. Other selectors give false.
bool SBBulletinBannerController::respondsToSelector(std::string_view selector) const {
    if (selector == kFiveArgumentCall)
        return platform::Device::profile().bannerHasFiveArgumentCall();
    return selector == kThreeArgumentCall;
}
