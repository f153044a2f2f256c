#pragma once

#include <device/SimulatedDevice.h>

#include <string>
#include <vector>

namespace sim {

// What may be typed for the word being typed at halvio's prompt, read from the command table's
// forms and from the device as it stands: commands, sub-verbs and their words, listener names,
// bundle identifiers and preference domains, a domain's keys (the tweak's own too, and the type
// each takes), the notifications the deliverables listen to, pane rows and their choices,
// device keys, paths under the device root, the state's keys and the sheet's buttons.
class LineCompletion final {
  public:
    explicit LineCompletion(SimulatedDevice& device) : device_(device) {}

    std::vector<std::string> candidates(const std::vector<std::string>& before,
                                        const std::string& typed) const;

  private:
    std::vector<std::string> forPlaceholder(const std::string& command,
                                            const std::string& placeholder,
                                            const std::vector<std::string>& before,
                                            const std::string& typed) const;
    std::vector<std::string> listeners() const;
    nlohmann::json stateNow() const;
    std::vector<std::string> rows() const;
    std::vector<std::string> choices(const std::string& row) const;
    std::vector<std::string> domains() const;
    std::vector<std::string> defaultsKeys(const std::string& verb, const std::string& domain) const;
    std::vector<std::string> valueFlags(const std::string& domain, const std::string& key) const;
    std::vector<std::string> devicePaths(const std::string& typed) const;
    std::vector<std::string> stateKeys(const std::string& typed) const;

    SimulatedDevice& device_;
};

} // namespace sim
