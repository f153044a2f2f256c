#include <matrix/MatrixRow.h>

#include <script/ScriptLine.h>

#include <runner/LineRecord.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace sim {
namespace {

constexpr std::size_t kConsoleLines = 12;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

std::string lastLines(const std::string& text, std::size_t count) {
    auto lines = linesOf(text);
    std::string last;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        last += lines[i] + "\n";
    return last;
}

std::string lastLine(const std::string& text) {
    auto lines = linesOf(text);
    return lines.empty() ? "" : lines.back();
}

// The first line after the given one that the runner does not pass over (it holds a command,
// or does not split): the one a run that stopped there was on.
void lineAfter(MatrixRow& row, int answered, const std::vector<std::string>& scriptLines) {
    for (std::size_t i = static_cast<std::size_t>(answered); i < scriptLines.size(); ++i)
        if (auto split = splitScriptLine(scriptLines[i]); !split || !split->words.empty()) {
            row.line = static_cast<int>(i) + 1;
            auto first = scriptLines[i].find_first_not_of(" \t");
            row.command = scriptLines[i].substr(first);
            return;
        }
}

MatrixRow::Result resultOfKind(const std::string& kind) {
    if (kind == "failed")
        return MatrixRow::Result::failed;
    if (kind == "hung")
        return MatrixRow::Result::hung;
    if (kind == "crashed")
        return MatrixRow::Result::crashed;
    return MatrixRow::Result::badScript;
}

std::string secondsText(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// A stack as the run told it, when it is one: an array of frames, each an object.
nlohmann::json framesOf(const nlohmann::json& stack) {
    if (!stack.is_array() || stack.empty() ||
        !std::all_of(stack.begin(), stack.end(),
                     [](const auto& frame) { return frame.is_object(); }))
        return nullptr;
    return stack;
}

// A script that went wrong once a device's process had died went wrong because it died.
void diedOnTheWay(MatrixRow& row, const nlohmann::json& died) {
    if (row.result != MatrixRow::Result::badScript || !died.is_object() || died.empty())
        return;
    row.result = MatrixRow::Result::crashed;
    for (const auto& [process, ending] : died.items())
        row.message += "; " + process + " had died (" + ending.get<std::string>() + ")";
}

// A run that ended on its own: its last line of JSON says how, when it failed on a line.
void fromReport(MatrixRow& row, const ChildProcess::Ending& ending) {
    auto report = LineRecord::fromJSON(nlohmann::json::parse(ending.lastLine, nullptr, false),
                                       LineRecord::Form::scriptLine);
    if (report && report->failure) {
        const auto& failure = *report->failure;
        row.result = resultOfKind(failure.kind);
        row.line = report->number;
        row.command = report->line;
        row.message = failure.message;
        row.held = failure.held;
        row.diff = failure.diff;
        row.stack = framesOf(failure.stack);
        diedOnTheWay(row, failure.died);
        return;
    }
    // It stopped before its first line: an unreadable script, a bad setting.
    row.result = *ending.exitCode == 1 ? MatrixRow::Result::failed : MatrixRow::Result::badScript;
    row.message = lastLine(ending.errorText);
}

} // namespace

MatrixRow MatrixRow::fromEnding(const MatrixCombination& combination,
                                const ChildProcess::Ending& ending,
                                const std::vector<std::string>& scriptLines, double rowLimit) {
    MatrixRow row;
    row.combination = combination;
    row.seconds = ending.seconds;
    if (ending.exitCode == 0)
        return row;
    row.console = lastLines(ending.errorText, kConsoleLines);
    if (!ending.startError.empty()) {
        row.result = Result::crashed;
        row.message = "the run could not start: " + ending.startError;
        return row;
    }
    if (ending.overTime || ending.signal) {
        auto answered = LineRecord::fromJSON(nlohmann::json::parse(ending.lastLine, nullptr, false),
                                             LineRecord::Form::scriptLine);
        lineAfter(row, answered ? answered->number : 0, scriptLines);
        row.result = ending.overTime ? Result::hung : Result::crashed;
        row.pastLimit = ending.overTime;
        row.message = ending.overTime
                          ? "no end within the row's limit of " + secondsText(rowLimit) +
                                " s; the run was killed"
                          : std::string("halvio died of signal ") + std::to_string(ending.signal) +
                                " (" + ::strsignal(ending.signal) + ")";
        return row;
    }
    fromReport(row, ending);
    return row;
}

const char* MatrixRow::resultName(Result result) {
    switch (result) {
    case Result::pass:
        return "pass";
    case Result::failed:
        return "failed expect";
    case Result::badScript:
        return "bad script";
    case Result::crashed:
        return "crashed";
    case Result::hung:
        return "hung";
    }
    return "?";
}

} // namespace sim
