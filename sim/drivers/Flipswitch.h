#pragma once

#include <Flipswitch/FSSwitchDataSource.h>
#include <Foundation/NSObject.h>

#include <Device/ErrorOr.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform {

// Flipswitch's side inside SpringBoard, one per process: loads the switch bundles in
// /Library/Switches and drives each one's data source by its switch identifier.
class Flipswitch final {
  public:
    static Flipswitch& shared();

    // Loads every bundle not loaded yet, running its static initialisers and making its
    // principal class. A bundle whose Info.plist lacks a key, holds a wrong type or whose
    // executable does not load is skipped with a message on standard error. Returns the
    // identifiers of the switches loaded by this call.
    std::vector<std::string> loadSwitches();

    std::vector<std::string> switchIdentifiers() const;
    // Nothing for an identifier no loaded bundle has.
    std::optional<FSSwitchState> stateForSwitchIdentifier(const std::string& identifier) const;
    std::optional<std::string> titleForSwitchIdentifier(const std::string& identifier) const;
    // False for an identifier no loaded bundle has.
    bool applyStateForSwitchIdentifier(FSSwitchState state, const std::string& identifier);
    bool applyAlternateActionForSwitchIdentifier(const std::string& identifier);

  private:
    struct LoadedSwitch {
        std::string displayName;
        // Keeps the principal object alive for as long as the process runs.
        Ref<NSObject> object;
        FSSwitchDataSource* dataSource;
    };

    // The identifier the bundle loaded under, or the reason it was skipped.
    ErrorOr<std::string> loadBundle(const std::string& bundlePath);
    const LoadedSwitch* find(const std::string& identifier) const;

    std::map<std::string, LoadedSwitch> switches_;
    std::set<std::string> bundlesSeen_;
};

} // namespace platform
