#pragma once

#include <device/SimulatedDevice.h>
#include <runner/LineOutcome.h>

#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace sim {

// How one line ended, as halvio writes it down: the --json line, a trace's entry and the page's
// answer are each a form of it, encoded here and read back here (the matrix reads a run's last
// --json line and its trace's entries). docs/HALVIO.md tells the forms.
struct LineRecord {
    enum class Form {
        // --json: {"line": N, "command": TEXT, "script"?, then "answer", "state" or "say", and
        // "warning"?; or "error", "exit", "kind", "held"?, "diff"?, "stack"?, "died"?}
        scriptLine,
        // A trace's entry: {"n": N, "line": TEXT, "t": TIME, "t0"?, "answer"? (not null); or
        // "error", "exit", "kind", "held"?, "diff"?, "stack"?, "expected"?}
        traceEntry,
        // The page's: {"ok": true, "answer": VALUE} or {"ok": false, "error": TEXT, "exit": N}
        reply,
    };
    // Where --json puts an answer: a state under "state", narration under "say".
    enum class Said { answer, state, narration };

    struct Failure {
        std::string message;
        int exit = 2;
        std::string kind; // as --json names it (LineError::kindName)
        std::optional<nlohmann::json> held;
        nlohmann::json diff;     // null for none
        nlohmann::json stack;    // null for none, else the frames
        nlohmann::json died;     // how each process that is down ended, null for none
        nlohmann::json expected; // what a failed expect asked for: path, op, value as written
        bool operator==(const Failure&) const = default;
    };

    int number = 0;
    std::string line;
    std::string script;              // the --json line's script, empty for none
    double time = 0;                 // the virtual time after the line
    std::optional<double> startTime; // before it, where the line moved the clock
    Said said = Said::answer;
    nlohmann::json answer; // null for none
    std::string warning;
    std::optional<Failure> failure;

    // The line's record from its outcome. With the device, a failure that names no stack takes
    // that of a process that died (what a line that fails once one has died most likely fails
    // of), and tells how those that are down ended.
    static LineRecord of(int number, std::string line, const LineOutcome& outcome,
                         const SimulatedDevice* device = nullptr);

    nlohmann::json toJSON(Form form) const;
    // The record an object of the form holds, or why it holds none: it is no object, or a field
    // has the wrong type. Keys of no record's are passed over.
    static platform::ErrorOr<LineRecord> fromJSON(const nlohmann::json& json, Form form);

    bool operator==(const LineRecord&) const = default;
};

} // namespace sim
