#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The process's record of what its frameworks did that someone watching the device would see:
// Activator events delivered, alerts shown, banners posted, preference-changed signals sent,
// URLs opened, pane reloads, and the runs of SpringBoard's own front-display methods. The
// frameworks report here in plain values; the hosts' state and the tests read it. It knows no
// framework.
class Recorder final {
  public:
    struct Event {
        std::string listenerName;
        bool handled = false;
        double time = 0; // on the virtual clock
    };
    struct Alert {
        uint64_t object = 0; // which alert object was shown; one may be shown more than once
        std::optional<std::string> title, message;
        std::size_t buttons = 0;
        bool visible = true;
        int dismissals = 0;
    };
    struct Banner {
        std::optional<std::string> title, message, sectionID;
        std::optional<double> date, lastInterruptDate; // seconds since the reference date
        bool defaultAction = false;
        long feed = 0;
        std::string call;
        bool playLightsAndSirens = false;
    };
    struct Signal {
        std::string applicationID;
        std::string key;
    };

    static Recorder& shared();

    void eventDelivered(std::string listenerName, bool handled);
    // The alert's place in the record, through which its dismissal is reported.
    std::size_t alertShown(Alert alert);
    void alertDismissed(std::size_t alert);
    void bannerPosted(Banner banner);
    void signalSent(Signal signal);
    // Records the URL and hands it to the device, which takes it to its application.
    void urlOpened(std::string url);
    void onURLOpened(std::function<void(const std::string&)> handler) {
        urlHandler_ = std::move(handler);
    }
    void paneReloaded() { ++reloads_; }
    void originalCalled() { ++originalCalls_; }

    const std::vector<Event>& events() const { return events_; }
    const std::vector<Alert>& alerts() const { return alerts_; }
    const std::vector<Banner>& banners() const { return banners_; }
    const std::vector<Signal>& signals() const { return signals_; }
    const std::vector<std::string>& openedURLs() const { return openedURLs_; }
    // Every reload of any pane in the process.
    int reloads() const { return reloads_; }
    // How often SpringBoard's own front-display implementations ran, hooked or not.
    int originalCalls() const { return originalCalls_; }

  private:
    std::vector<Event> events_;
    std::vector<Alert> alerts_;
    std::vector<Banner> banners_;
    std::vector<Signal> signals_;
    std::vector<std::string> openedURLs_;
    std::function<void(const std::string&)> urlHandler_;
    int reloads_ = 0;
    int originalCalls_ = 0;
};

} // namespace platform
