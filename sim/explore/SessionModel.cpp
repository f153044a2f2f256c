#include <explore/SessionModel.h>

#include <protocol/DeviceState.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace sim::explore {
namespace {

double number(const nlohmann::json& state, const char* key) {
    auto found = state.find(key);
    return found != state.end() && found->is_number() ? found->get<double>() : 0;
}

// Whether a touch at the point lands on the overlay: within its frame, and the window not so
// faint that touches go through it (one below an alpha of 0.01 takes none, as in UIKit; the
// state shows an alpha carried in single precision by its shortest form, so 0.01 may be just
// below).
bool inside(const nlohmann::json& overlay, double x, double y) {
    if (!overlay.is_object() || !overlay.contains("frame") || overlay["frame"].size() != 4 ||
        !overlay.contains("alpha") || !overlay["alpha"].is_number() ||
        !(overlay["alpha"].get<double>() > 0.0101))
        return false;
    const auto& frame = overlay["frame"];
    auto at = [&](int i) { return frame[i].is_number() ? frame[i].get<double>() : 0; };
    return x >= at(0) && y >= at(1) && x < at(0) + at(2) && y < at(1) + at(3);
}

// A word a -float value takes (inf and nan among them) whose number is not finite or very large.
bool wild(const std::string& word) {
    if (word.empty())
        return false;
    char* end = nullptr;
    double value = std::strtod(word.c_str(), &end);
    return *end == '\0' && (!std::isfinite(value) || std::fabs(value) > 1e6);
}

} // namespace

bool SessionModel::overlayVisible(const nlohmann::json& state) {
    auto overlay = state.find(DeviceState::kOverlay);
    return overlay != state.end() && overlay->is_object() && overlay->value("visible", false);
}

void SessionModel::observe(const std::vector<std::string>& words, const nlohmann::json& before,
                           const nlohmann::json& after) {
    if (words.empty())
        return;
    const std::string& name = words[0];
    const std::string verb = words.size() > 1 ? words[1] : "";
    if (name == "respring" || name == "crash") {
        killed_ = name == "crash";
        finger_.reset();
    }
    if (name == "touch" && verb == "down" && words.size() == 4) {
        double x = std::strtod(words[2].c_str(), nullptr),
               y = std::strtod(words[3].c_str(), nullptr);
        bool on = overlayVisible(before) && inside(before[DeviceState::kOverlay], x, y);
        finger_ = Finger{x, y, number(before, DeviceState::kTime), on ? showings_ : 0, 0, on};
    } else if (name == "touch" && verb == "move" && words.size() == 4 && finger_) {
        double x = std::strtod(words[2].c_str(), nullptr),
               y = std::strtod(words[3].c_str(), nullptr);
        finger_->farthest = std::max(finger_->farthest, std::hypot(x - finger_->x, y - finger_->y));
        finger_->x = x;
        finger_->y = y;
    } else if (name == "touch" && (verb == "up" || verb == "cancel")) {
        finger_.reset();
    }
    noteWrite(words);
    const bool visible = overlayVisible(after);
    if (visible && (!visible_ || !overlayVisible(before))) {
        ++showings_;
        shownAt_ = number(after, DeviceState::kTime);
    }
    visible_ = visible;
}

void SessionModel::noteWrite(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    const bool writes = (name == "defaults" || name == "plist") && words.size() > 2 &&
                        words[1] != "read" && words[1] != "print";
    const bool pane = name == "settings" && words.size() > 2 && words[1] == "set";
    if (writes || pane)
        for (const auto& word : words) {
            wild_ = wild_ || wild(word);
            suspension_ = suspension_ || word.rfind("HVDisable-", 0) == 0;
            dismissTimer_ = dismissTimer_ || word == "autoDismiss" || word == "dismissTime" ||
                            word == "Auto Dismiss" || word == "Dismiss Time";
        }
    // A settings file removed or a domain deleted brings the defaults back only at the next load.
    if ((name == "file" && words.size() > 1 && words[1] == "remove") ||
        (name == "defaults" && words.size() == 3 && words[1] == "delete"))
        dismissTimer_ = true;
}

} // namespace sim::explore
