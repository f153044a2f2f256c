/*
 * Holds what a post sheet is given (text, links and a completion handler) until finish reports the
 * result. A caller gets a sheet from the factory, which returns null for an unavailable service,
 * and then fills it in.
 */
#pragma once

#include <Foundation/NSURL.h>
#include <UIKit/UIViewController.h>

#include <functional>
#include <string>
#include <vector>

inline constexpr const char* SLServiceTypeTwitter = "com.apple.social.twitter";

enum SLComposeViewControllerResult : long {
    SLComposeViewControllerResultCancelled = 0,
    SLComposeViewControllerResultDone = 1,
};

// The post sheet of a social service. Whether the service is available comes from the device
// profile (an account set up or not).
class SLComposeViewController final : public UIViewController {
  public:
    static bool isAvailableForServiceType(const std::string& serviceType);
    static Ref<SLComposeViewController>
    composeViewControllerForServiceType(const std::string& serviceType);

    // Null links are dropped, so urls() holds no null entries.
    void addURL(Ref<NSURL> url) {
        if (url)
            urls_.push_back(std::move(url));
    }
    void setInitialText(std::string text) { text_ = std::move(text); }
    // Replaces an earlier handler; an empty function means finish reports to nobody.
    void setCompletionHandler(std::function<void(SLComposeViewControllerResult)> handler) {
        handler_ = std::move(handler);
    }
    // The user posts or cancels.
    void finish(SLComposeViewControllerResult result);

    const std::string& serviceType() const { return service_; }
    const std::string& initialText() const { return text_; }
    const std::vector<Ref<NSURL>>& urls() const { return urls_; }

    // Public because std::make_shared in the factory has to reach it. Calling it directly bypasses
    // the availability check.
    explicit SLComposeViewController(std::string service) : service_(std::move(service)) {}

  private:
    std::string service_;
    std::string text_;
    std::vector<Ref<NSURL>> urls_;
    std::function<void(SLComposeViewControllerResult)> handler_;
};
