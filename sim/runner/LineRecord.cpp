/*
 * Converts the record of one carried-out line to and from JSON in three forms: a script's line, a
 * trace entry and a reply. LineRecord::of fills a record from an outcome, toJSON writes the keys
 * its form calls for, and fromJSON reads them back. The same form must be given both ways, since
 * "line" is the number in a script's line but the text in a trace entry. Optional keys are left
 * out when there is nothing to say, and on reading a missing key leaves the member's default.
 */
#include <runner/LineRecord.h>

#include <profile/LineGuard.h>
#include <script/ScriptLine.h>

#include <initializer_list>
#include <utility>

namespace sim {
namespace {

// What an expect line asked for: the path, the comparison and the value as written.
nlohmann::json expected(const std::string& text) {
    auto line = splitScriptLine(text);
    if (!line || line->words.size() < 4 || LineGuard::split(line->words[0]).name != "expect")
        return nullptr;
    // For "expect@>=9.0 overlay.visible == true" the guard is split off the name, and the path is
    // "overlay.visible", the op "==" and the value "true". Other lines give null, which
    // writeFailure leaves out.
    return {{"path", line->words[1]}, {"op", line->words[2]}, {"value", line->rawFrom(3)}};
}

// Used for writing and for reading, so the two directions agree on the key.
const char* saidKey(LineRecord::Said said) {
    switch (said) {
    case LineRecord::Said::state:
        return "state";
    case LineRecord::Said::narration:
        return "say";
    case LineRecord::Said::answer:
        break;
    }
    return "answer";
}

// The keys of a failure each form writes after its message and exit code.
struct FailureKeys {
    bool kind, detail, died, expected;
};

FailureKeys failureKeys(LineRecord::Form form) {
    switch (form) {
    case LineRecord::Form::scriptLine:
        return {true, true, true, false};
    case LineRecord::Form::traceEntry:
        return {true, true, false, true};
    case LineRecord::Form::reply:
        break;
    }
    return {false, false, false, false};
}

void writeFailure(nlohmann::json& json, const LineRecord::Failure& failure, LineRecord::Form form) {
    const auto keys = failureKeys(form);
    json["error"] = failure.message;
    json["exit"] = failure.exit;
    if (keys.kind)
        json["kind"] = failure.kind;
    // An optional, so it is written whenever it is set; diff and stack below are left out when
    // they are null.
    if (keys.detail && failure.held)
        json["held"] = *failure.held;
    if (keys.detail && !failure.diff.is_null())
        json["diff"] = failure.diff;
    if (keys.detail && !failure.stack.is_null())
        json["stack"] = failure.stack;
    if (keys.died && !failure.died.is_null())
        json["died"] = failure.died;
    if (keys.expected && !failure.expected.is_null())
        json["expected"] = failure.expected;
}

// Reads the key into the value when it is there; an error when it is of another type.
template <typename Value>
platform::ErrorOr<void> read(const nlohmann::json& json, const char* key, Value& value) {
    auto found = json.find(key);
    if (found == json.end())
        return {};
    // The JSON library throws on a type that does not convert, such as text for a line number;
    // here that becomes an error naming the key.
    try {
        found->get_to(value);
        return {};
    } catch (const nlohmann::json::exception&) {
        return platform::Error{std::string("a line's \"") + key + "\" of the wrong type"};
    }
}

// The reads have all run by the time this is called, so a failed one does not stop those after it;
// only the first error is passed on.
platform::ErrorOr<void> firstError(std::initializer_list<platform::ErrorOr<void>> reads) {
    for (const auto& read : reads)
        if (!read)
            return read;
    return {};
}

// Any JSON value is one of these.
void readValue(const nlohmann::json& json, const char* key, nlohmann::json& value) {
    if (auto found = json.find(key); found != json.end())
        value = *found;
}

// Takes the keys of all forms without asking which one wrote them, as those a form omits are
// simply not found.
platform::ErrorOr<void> readFailure(const nlohmann::json& json, LineRecord::Failure& failure) {
    readValue(json, "diff", failure.diff);
    readValue(json, "stack", failure.stack);
    readValue(json, "died", failure.died);
    readValue(json, "expected", failure.expected);
    if (auto held = json.find("held"); held != json.end())
        failure.held = *held;
    if (auto message = read(json, "error", failure.message); !message)
        return message;
    if (auto exit = read(json, "exit", failure.exit); !exit)
        return exit;
    return read(json, "kind", failure.kind);
}

} // namespace

LineRecord LineRecord::of(int number, std::string line, const LineOutcome& outcome,
                          const SimulatedDevice* device) {
    LineRecord record;
    record.number = number;
    record.line = std::move(line);
    if (outcome.answered()) {
        record.answer = outcome.answer().value;
        record.warning = outcome.answer().warning;
        return record;
    }
    const auto& failure = outcome.failure();
    auto& written = record.failure.emplace(Failure{});
    written.message = failure.message;
    written.exit = outcome.exitCode();
    written.kind = failure.kindName();
    written.held = failure.held;
    written.diff = failure.difference;
    // The error's own stack comes first, and the device's is asked for only when that is empty.
    // Without a device there is neither this fallback nor a "died" value.
    Stack stack = failure.stack.empty() && device ? device->stackOfTheDead() : failure.stack;
    if (!stack.empty())
        written.stack = stack;
    if (device && !device->endings().empty())
        written.died = device->endings();
    // Reads the text from the record because the parameter has been moved from.
    written.expected = expected(record.line);
    return record;
}

nlohmann::json LineRecord::toJSON(Form form) const {
    nlohmann::json json = nlohmann::json::object();
    switch (form) {
    case Form::scriptLine:
        json["line"] = number;
        if (!script.empty())
            json["script"] = script;
        // A narration that succeeded is told by its "say" value alone; one that failed has no such
        // value, so its command is written.
        if (said != Said::narration || failure)
            json["command"] = line;
        if (!failure) {
            json[saidKey(said)] = answer;
            if (!warning.empty())
                json["warning"] = warning;
        }
        break;
    case Form::traceEntry:
        json["n"] = number;
        json["line"] = line;
        json["t"] = time;
        if (startTime)
            json["t0"] = *startTime;
        // A trace entry leaves out a null answer, while a reply below writes it as null.
        if (!failure && !answer.is_null())
            json["answer"] = answer;
        break;
    case Form::reply:
        json["ok"] = !failure;
        if (!failure)
            json["answer"] = answer;
        break;
    }
    if (failure)
        writeFailure(json, *failure, form);
    return json;
}

platform::ErrorOr<LineRecord> LineRecord::fromJSON(const nlohmann::json& json, Form form) {
    if (!json.is_object())
        return platform::Error{"a line's record is a JSON object"};
    LineRecord record;
    platform::ErrorOr<void> result;
    bool failed = json.contains("error");
    switch (form) {
    case Form::scriptLine:
        result = firstError({read(json, "line", record.number), read(json, "command", record.line),
                             read(json, "script", record.script),
                             read(json, "warning", record.warning)});
        // Which of the three keys is there tells what kind of answer it was. If there were
        // several, the last in this order would win; a failed line is written with none.
        for (auto said : {Said::state, Said::narration, Said::answer})
            if (json.contains(saidKey(said))) {
                record.said = said;
                record.answer = json.at(saidKey(said));
            }
        break;
    case Form::traceEntry:
        // The optional needs a value before the read below can fill it; without "t0" it stays
        // empty, and a plain success stands in for that read.
        if (json.contains("t0"))
            record.startTime.emplace();
        result = firstError(
            {read(json, "n", record.number), read(json, "line", record.line),
             read(json, "t", record.time),
             record.startTime ? read(json, "t0", *record.startTime) : platform::ErrorOr<void>()});
        readValue(json, "answer", record.answer);
        break;
    case Form::reply: {
        bool ok = true;
        // A reply is judged by "ok" and not by the presence of "error"; if "ok" is missing, it
        // counts as true.
        result = read(json, "ok", ok);
        failed = !ok;
        readValue(json, "answer", record.answer);
        break;
    }
    }
    // The failure's keys are read only if the others were sound, so an earlier error is not
    // overwritten.
    if (result && failed) {
        record.failure.emplace(Failure{});
        result = readFailure(json, *record.failure);
    }
    if (!result)
        return platform::Error{result.error()};
    return record;
}

} // namespace sim
