/*
 * Drives a whole run: a line source feeds runLine, which splits the line, has LineRunner carry it
 * out, prints the answer or the failure and then tells the observer. Answers go to standard
 * output, and warnings and failures to standard error; with --json a failure is also written as a
 * record on standard output. A failure ends the run with its exit code unless the run is
 * interactive. The stop and the count of held expectations stay in the object for the caller to
 * read afterwards.
 */
#include <runner/ScriptRunner.h>

#include <runner/LineRecord.h>

#include <script/StateDifference.h>
#include <support/JSONText.h>
#include <support/TerminalColour.h>

#include <iostream>

namespace sim {
namespace {

// The rows of a difference a terminal shows; --json has them all.
constexpr std::size_t kDifferenceRows = 20;

} // namespace

ScriptRunner::ScriptRunner(SimulatedDevice& device, std::filesystem::path scriptFolder,
                           Options options)
    : device_(device), runner_(device, std::move(scriptFolder)), options_(options) {}

int ScriptRunner::run(std::istream& input, const std::string& sourceName) {
    return run(
        [&input]() -> std::optional<std::string> {
            std::string text;
            if (!std::getline(input, text))
                return std::nullopt;
            return text;
        },
        sourceName);
}

int ScriptRunner::run(const LineSource& nextLine, const std::string& sourceName) {
    int number = 0;
    while (auto text = nextLine()) {
        // Numbers start at 1 and blank lines are counted, so they agree with the line numbers an
        // editor shows.
        int failure = runLine({*text, ++number, sourceName});
        if (failure && !options_.interactive)
            return failure;
    }
    // An interactive run ends here with 0 even if some of its lines failed.
    return 0;
}

// The echo comes before the line runs, so that what the device prints meanwhile follows it.
int ScriptRunner::runLine(const Line& line) {
    // Split once here, because the name is needed for the echo before the line runs. A line that
    // does not split has an empty name and becomes a bad line below.
    auto split = splitScriptLine(line.text);
    const std::string name = split ? LineRunner::commandName(*split) : "";
    // Read before the line runs, since the line may move the device's clock; tell reads it again
    // afterwards, so the observer gets both times.
    const double before = device_.now();
    // A line that does not split is announced too, as its failure will be told. Blank lines are
    // neither announced nor told.
    if (options_.observer && (!split || !split->words.empty()))
        options_.observer->lineStarting(line.number, line.text);
    // Under --json standard output carries records only, so there is no echo. A say line is not
    // echoed either, since its answer is the narration itself.
    if (split && !split->words.empty() && options_.echo && !options_.json && name != "say")
        std::cout << "$ " << line.text << "\n";
    auto outcome = split ? runner_.run(*split) : LineOutcome::badLine(split.error());
    if (!outcome.answered()) {
        // Only a run that ends at this failure has a place where it stopped.
        if (!options_.interactive)
            stop_ = Stop{line.number,
                         line.sourceName + ":" + std::to_string(line.number) + ": " +
                             outcome.failure().message,
                         outcome.failure().kindName()};
        printFailure(line, outcome);
        tell(line, before, outcome);
        return outcome.exitCode();
    }
    if (split->words.empty())
        return 0;
    // A say line that its guard skipped prints nothing; other skipped lines still print their
    // answer.
    if (!outcome.wasSkipped() || name != "say")
        printAnswer(line, name, outcome);
    if (!outcome.answer().warning.empty())
        std::cerr << (options_.colour ? TerminalColour::kYellow : "") << line.sourceName << ":"
                  << line.number << ": warning: " << outcome.answer().warning
                  << (options_.colour ? TerminalColour::kPlain : "") << std::endl;
    // An expect skipped by its guard checked nothing, so it does not count as held.
    if (name == "expect" && !outcome.wasSkipped())
        ++expectationsHeld_;
    tell(line, before, outcome);
    return 0;
}

void ScriptRunner::tell(const Line& line, double before, const LineOutcome& outcome) const {
    if (options_.observer)
        options_.observer->lineDone({line.number, line.text, before, device_.now(), outcome});
}

void ScriptRunner::printAnswer(const Line& line, const std::string& name,
                               const LineOutcome& outcome) const {
    if (options_.json) {
        auto record = LineRecord::of(line.number, trimmed(line.text), outcome);
        record.script = options_.script;
        // The record cannot tell the kind of answer from the outcome, so it is set from the
        // command's name.
        record.said = name == "say"     ? LineRecord::Said::narration
                      : name == "state" ? LineRecord::Said::state
                                        : LineRecord::Said::answer;
        std::cout << jsonText(record.toJSON(LineRecord::Form::scriptLine)) << std::endl;
        return;
    }
    const auto& answer = outcome.answer();
    // The command's own text wins; a value is written out as JSON only when there is no text. With
    // neither, nothing is printed.
    std::string text =
        answer.text.empty() && !answer.value.is_null() ? jsonText(answer.value, 2) : answer.text;
    // Narration stands apart from the answers around it.
    if (name == "say")
        text = "\n" + text;
    // Only an answer that is exactly "ok" is coloured, not one that contains it.
    if (options_.colour && text == "ok")
        text = std::string(TerminalColour::kGreen) + text + TerminalColour::kPlain;
    if (!text.empty())
        std::cout << text << (text.back() == '\n' ? "" : "\n");
    std::cout.flush();
}

void ScriptRunner::printFailure(const Line& line, const LineOutcome& outcome) const {
    const auto& failure = outcome.failure();
    std::cerr << (options_.colour ? TerminalColour::kRed : "") << line.sourceName << ":"
              << line.number << ": " << failure.message
              << (options_.colour ? TerminalColour::kPlain : "") << "\n";
    if (!failure.difference.is_null())
        for (const auto& row : differenceRows(failure.difference, "  ", kDifferenceRows))
            std::cerr << row << "\n";
    std::cerr.flush();
    // The message above goes to standard error in either mode; only --json adds a record on
    // standard output.
    if (!options_.json)
        return;
    auto record = LineRecord::of(line.number, trimmed(line.text), outcome, &device_);
    record.script = options_.script;
    std::cout << jsonText(record.toJSON(LineRecord::Form::scriptLine)) << std::endl;
}

} // namespace sim
