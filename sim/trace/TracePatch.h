#pragma once

#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

namespace sim {

// The change from one state of the device to the next, as a trace stores it: a list of steps,
// each an array naming a place in the state by JSON Pointer:
//   ["=", "/brightness", 0.6]      the value there is this (put in, or replaced)
//   ["-", "/overlay"]              the key there is gone
//   ["+", "/levels", [0.6, 0.65]]  these are added at the end of the array there
// Arrays that only grow (the levels, the events) take "+" steps, so a long run's changes stay
// as small as what was added.
nlohmann::json diffStates(const nlohmann::json& before, const nlohmann::json& after);

// Carries out the steps on the state; an error naming the first step that does not fit it.
platform::ErrorOr<void> applyPatch(nlohmann::json& state, const nlohmann::json& patch);

} // namespace sim
