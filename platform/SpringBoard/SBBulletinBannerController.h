#pragma once

#include <BulletinBoard/BBBulletinRequest.h>

#include <functional>
#include <string>
#include <vector>

// SpringBoard's banner controller, reached by name. The five-argument posting call exists only
// where the device profile says so, and respondsToSelector: answers accordingly.
class SBBulletinBannerController final : public NSObject {
  public:
    static Ref<SBBulletinBannerController> sharedInstance();

    void observerAddBulletinForFeed(id observer, Ref<BBBulletinRequest> bulletin, long feed);
    void observerAddBulletinForFeedPlayLightsAndSirensWithReply(id observer,
                                                                Ref<BBBulletinRequest> bulletin,
                                                                long feed, bool playLightsAndSirens,
                                                                std::function<void()> reply);
    bool respondsToSelector(std::string_view selector) const override;
};
