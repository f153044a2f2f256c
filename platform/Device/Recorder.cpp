/*
 * Appends each report to its own list in order of arrival. Nothing is removed, so an index from
 * alertShown stays valid for alertDismissed.
 */
#include <Device/Recorder.h>

#include <Device/Clock.h>

namespace platform {

Recorder& Recorder::shared() {
    // Never destroyed, so objects torn down at exit can still report.
    static Recorder& recorder = *new Recorder;
    return recorder;
}

void Recorder::eventDelivered(std::string listenerName, bool handled) {
    events_.push_back({std::move(listenerName), handled, Clock::now()});
}

std::size_t Recorder::alertShown(Alert alert) {
    alerts_.push_back(std::move(alert));
    return alerts_.size() - 1;
}

void Recorder::alertDismissed(std::size_t alert) {
    // An unknown index or an alert already hidden changes nothing, so a second dismissal of the
    // same showing is not counted.
    if (alert >= alerts_.size() || !alerts_[alert].visible)
        return;
    alerts_[alert].visible = false;
    ++alerts_[alert].dismissals;
}

void Recorder::bannerPosted(Banner banner) {
    banners_.push_back(std::move(banner));
}

void Recorder::signalSent(Signal signal) {
    signals_.push_back(std::move(signal));
}

void Recorder::urlOpened(std::string url) {
    openedURLs_.push_back(url);
    if (urlHandler_)
        urlHandler_(url);
}

} // namespace platform
