#pragma once

#include <Flipswitch/FSSwitchState.h>

#include <optional>
#include <string>

// What a switch bundle's principal class answers to. Every operation is optional; what a
// switch leaves out behaves as Flipswitch's defaults: an indeterminate state, and applying or
// the alternate action doing nothing.
class FSSwitchDataSource {
  public:
    virtual ~FSSwitchDataSource();

    virtual FSSwitchState stateForSwitchIdentifier(const std::string& switchIdentifier);
    virtual void applyStateForSwitchIdentifier(FSSwitchState newState,
                                               const std::string& switchIdentifier);
    virtual void applyAlternateActionForSwitchIdentifier(const std::string& switchIdentifier);
    // Nothing means the bundle's display name.
    virtual std::optional<std::string>
    titleForSwitchIdentifier(const std::string& switchIdentifier);
};
