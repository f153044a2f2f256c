/*
 * Finds the steps between two JSON values and carries such steps out. diffInto compares one place
 * and hands objects and arrays to helpers, which call it again for each shared key or index with a
 * longer path, so that a step names the deepest place that changed. All of them append to the one
 * list diffStates made. applyPatch takes the steps in list order.
 */
#include <trace/TracePatch.h>

#include <support/JSONText.h>

namespace sim {
namespace {

using Json = nlohmann::json;

std::string pointerStep(const std::string& key) {
    std::string step;
    // Each character is looked at once, so the "~" of an escape is not escaped again: "a/b~c"
    // becomes "a~1b~0c".
    for (char c : key)
        step += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return step;
}

void diffInto(const Json& before, const Json& after, const std::string& path, Json& steps);

void diffObjects(const Json& before, const Json& after, const std::string& path, Json& steps) {
    for (const auto& [key, value] : before.items())
        if (!after.contains(key))
            steps.push_back({"-", path + "/" + pointerStep(key)});
    for (const auto& [key, value] : after.items()) {
        auto found = before.find(key);
        if (found == before.end())
            steps.push_back({"=", path + "/" + pointerStep(key), value});
        else
            diffInto(*found, value, path + "/" + pointerStep(key), steps);
    }
}

// An array as long or longer: its first elements changed in place, the rest added.
void diffArrays(const Json& before, const Json& after, const std::string& path, Json& steps) {
    // From [1, 2] to [1, 3, 4] at "/levels", index 1 gives ["=", "/levels/1", 3] and the rest
    // gives ["+", "/levels", [4]].
    for (std::size_t i = 0; i < before.size(); ++i)
        diffInto(before[i], after[i], path + "/" + std::to_string(i), steps);
    if (after.size() > before.size())
        steps.push_back(
            {"+", path,
             Json(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end())});
}

void diffInto(const Json& before, const Json& after, const std::string& path, Json& steps) {
    if (before.type() == after.type() && before.is_object())
        return diffObjects(before, after, path, steps);
    // A shorter array is not taken apart: it falls through to one "=" step holding the whole new
    // array.
    if (before.type() == after.type() && before.is_array() && after.size() >= before.size())
        return diffArrays(before, after, path, steps);
    // Numbers compare by value (3 == 3.0), but a trace must give back the very value.
    if (before.type() != after.type() || before != after)
        steps.push_back({"=", path, after});
}

platform::Error misfit(const Json& step, const std::string& why) {
    return platform::Error{"the trace's change " + jsonText(step) + " " + why};
}

} // namespace

Json diffStates(const Json& before, const Json& after) {
    // Starts as an array, not null, so that equal states give an empty list, which applyPatch
    // accepts.
    Json steps = Json::array();
    diffInto(before, after, "", steps);
    return steps;
}

platform::ErrorOr<void> applyPatch(Json& state, const Json& patch) {
    if (!patch.is_array())
        return platform::Error{"a trace's changes are a list, not " + jsonText(patch)};
    // The state is changed in place, so when a step is refused the ones before it stay carried
    // out.
    for (const auto& step : patch) {
        if (!step.is_array() || step.size() < 2 || !step[0].is_string() || !step[1].is_string())
            return misfit(step, "is no [OP, PATH, ...] step");
        const std::string op = step[0].get<std::string>();
        try {
            Json::json_pointer pointer(step[1].get<std::string>());
            if (op == "=" && step.size() == 3) {
                // The empty path is the root, as diffStates writes it when a null state becomes an
                // object.
                if (pointer.empty())
                    state = step[2];
                else
                    state[pointer] = step[2];
            } else if (op == "-" && step.size() == 2 && !pointer.empty()) {
                // The key is erased from its parent; the root has none, hence the check for an
                // empty pointer.
                state.at(pointer.parent_pointer()).erase(pointer.back());
            } else if (op == "+" && step.size() == 3 && step[2].is_array() &&
                       state.at(pointer).is_array()) {
                auto& array = state.at(pointer);
                array.insert(array.end(), step[2].begin(), step[2].end());
            } else {
                return misfit(step, "is no step a trace takes");
            }
        } catch (const Json::exception& error) {
            // A malformed pointer or a place that at() cannot find throws, and ends here as an
            // error naming the step.
            return misfit(step, std::string("does not fit the state: ") + error.what());
        }
    }
    return {};
}

} // namespace sim
