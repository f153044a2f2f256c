#include <Flipswitch/FSSwitchDataSource.h>

// Defined here, not inline, so that the protocol's type is one across the platform and every
// bundle built with hidden visibility, and a bundle's object casts to it in the loader.
FSSwitchDataSource::~FSSwitchDataSource() = default;

FSSwitchState FSSwitchDataSource::stateForSwitchIdentifier(const std::string&) {
    return FSSwitchStateIndeterminate;
}

void FSSwitchDataSource::applyStateForSwitchIdentifier(FSSwitchState, const std::string&) {}

void FSSwitchDataSource::applyAlternateActionForSwitchIdentifier(const std::string&) {}

std::optional<std::string> FSSwitchDataSource::titleForSwitchIdentifier(const std::string&) {
    return std::nullopt;
}
