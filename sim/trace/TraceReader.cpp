/*
 * Carries one state through the lines of a trace: an entry's "state" replaces it, otherwise its
 * "patch" changes it in place, and then visit sees both. Parsing is told not to throw, so bad JSON
 * comes back as a discarded value, which the header and object checks turn into an error.
 */
#include <trace/TraceReader.h>

#include <trace/TraceFormat.h>
#include <trace/TracePatch.h>

#include <string>

namespace sim {

platform::ErrorOr<TraceReader::Whole> TraceReader::read(std::istream& in, const Visit& visit) {
    std::string text;
    auto header =
        std::getline(in, text) ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    if (!trace::isHeader(header))
        return platform::Error{"this is no halvio trace: its first line is no trace header"};
    nlohmann::json state;
    for (int number = 2; std::getline(in, text); ++number) {
        auto entry = nlohmann::json::parse(text, nullptr, false);
        const std::string where = "line " + std::to_string(number) + " of the trace";
        if (!entry.is_object())
            return platform::Error{where + " is no JSON object"};
        // The ending stops the reading and is not passed to visit.
        if (entry.contains(trace::kEndKey))
            return Whole{entry[trace::kEndKey], std::move(state)};
        // An entry with neither key gets an empty patch, which leaves the state as it was.
        if (entry.contains("state"))
            state = entry["state"];
        else if (auto applied = applyPatch(state, entry.value("patch", nlohmann::json::array()));
                 !applied)
            return platform::Error{where + ": " + applied.error()};
        visit(entry, state);
    }
    return Whole{nullptr, std::move(state)};
}

} // namespace sim
