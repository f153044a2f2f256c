#pragma once

#include <Flipswitch/FSSwitchDataSource.h>
#include <Foundation/NSObject.h>

// The LumaStep toggle: shows and sets the extension's master "enabled" setting, and its
// alternate action opens the extension's pane in Settings. It keeps nothing between calls;
// every call reads what it needs from disk.
class HalvioProSwitch final : public NSObject, public FSSwitchDataSource {
  public:
    FSSwitchState stateForSwitchIdentifier(const std::string& switchIdentifier) override;
    void applyStateForSwitchIdentifier(FSSwitchState newState,
                                       const std::string& switchIdentifier) override;
    void applyAlternateActionForSwitchIdentifier(const std::string& switchIdentifier) override;
};
