/*
 * Holds the rows of a matrix run and tells them in several forms: a table for the terminal, JSON
 * lines, a JUnit document, a one-line summary and an exit code. Each form is worked out from the
 * stored rows when asked for, and the helpers for a row's failure are shared, so the table and the
 * JUnit message say the same. The JSON has two layers: rowJSON makes what users see, keptJSON adds
 * what is needed to rebuild a row, and rowOf reads that back. A key added to a row therefore has
 * to be written and read under one name.
 */
#include <matrix/MatrixReport.h>

#include <support/JSONText.h>

#include <matrix/MarkupText.h>
#include <script/NumberWord.h>
#include <script/StateDifference.h>
#include <support/StackFrame.h>
#include <support/TerminalColour.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string_view>

namespace sim {
namespace {

std::string xmlText(const std::string& text) {
    return markupText(text, Markup::XML);
}

using Result = MatrixRow::Result;

// A cell cut to the terminal's width still shows this much of itself.
constexpr std::size_t kNarrowestCell = 20;

// The order in which the summary names the results, and also the list by which a saved result's
// name is looked up: a result left out here would be missing from the summary and could not be
// read back.
constexpr Result kResults[] = {Result::pass, Result::failed, Result::badScript, Result::crashed,
                               Result::hung};

std::string fixed(double seconds, int digits) {
    return numberText(seconds, NumberForm::decimals(digits));
}

// A row without a stack holds JSON null there, which becomes an empty stack, so callers need no
// check of their own.
Stack stackOf(const MatrixRow& row) {
    return row.stack.is_array() ? row.stack.get<Stack>() : Stack{};
}

// Where a crash struck, as one line's end: " in FUNCTION at FILE:LINE".
std::string whereItCrashed(const MatrixRow& row) {
    // The stack is kept in a local, so that it is still there while the text of the crash site's
    // frame is made. Without a site the result is empty and can be added to any message.
    const auto stack = stackOf(row);
    const StackFrame* site = crashSite(stack);
    return site ? " in " + frameText(*site) : "";
}

// The row's failure in one line: the line as written and what went wrong with it.
std::string detail(const MatrixRow& row) {
    if (row.result == Result::pass)
        return {};
    // A failed expectation's message is its line with what the state held, or how many places
    // differ, which are then told.
    if (row.result == Result::failed && row.diff.is_array())
        return row.message + ": " + differenceInOneLine(row.diff);
    // Here the message stands alone, either because a failed expectation's message already has its
    // line or because there is no command to put before it. In the remaining case the command
    // leads: "open x" with the message "not found" gives "open x: not found".
    if (row.result == Result::failed || row.command.empty())
        return row.message + whereItCrashed(row);
    return row.command + ": " + row.message + whereItCrashed(row);
}

// What the state held, for a failure's text (only what differed, where that is known), or where
// a crash struck, frame by frame.
std::string heldText(const MatrixRow& row) {
    // The differences come first and the whole value held second; the stack is told only when
    // neither is there, and a row with none of the three gives empty text.
    if (row.diff.is_array()) {
        std::string text;
        for (const auto& line : differenceRows(row.diff, "", row.diff.size()))
            text += line + "\n";
        return text;
    }
    if (row.held)
        return "the state has " + jsonText(*row.held) + "\n";
    std::string text;
    const auto stack = stackOf(row);
    for (std::size_t i = 0; i < stack.size(); ++i)
        text += "#" + std::to_string(i) + " " + frameText(stack[i]) + "\n";
    return text;
}

// Text cut to the given number of characters (not bytes, so that no character is split), its
// end marked; 0 leaves it whole.
std::string cutToWidth(const std::string& text, std::size_t width) {
    // In UTF-8 the second and later bytes of a character have the form 10xxxxxx, so every other
    // byte starts one. With width 20 and 30 characters, 17 are kept and the mark fills the last 3;
    // a text of exactly 20 stays whole.
    constexpr std::string_view kCut = "...";
    std::vector<std::size_t> starts; // where each character starts
    for (std::size_t at = 0; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            starts.push_back(at);
    if (width == 0 || starts.size() <= width)
        return text;
    // A width of 3 or less leaves just the mark, which may then be wider than asked. The index
    // below stays in range, as kept is at most width and there are more starts than width.
    const std::size_t kept = width > kCut.size() ? width - kCut.size() : 0;
    return text.substr(0, starts[kept]) + std::string(kCut);
}

// Begins with a space, so attributes can be strung together straight after an element's name. The
// value is escaped but the name is not, so the name has to be a fixed one.
std::string attribute(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + xmlText(value) + "\"";
}

// A combination as a JUnit case names it: a pinned one says so, as no release runs it but the
// script's.
std::string combinationName(const MatrixCombination& combination) {
    if (combination.pinned.empty())
        return combination.name();
    return combination.name() + " (pinned " + MatrixCombination::pinsText(combination.pinned) + ")";
}

std::string junitCase(const MatrixRow& row, const std::string& scriptName) {
    std::string text = "    <testcase" + attribute("classname", scriptName) +
                       attribute("name", combinationName(row.combination)) +
                       attribute("time", fixed(row.seconds, 3));
    if (row.result == Result::pass)
        return text + "/>\n";
    // JUnit tells a failure, a check that did not hold, from an error, a case that could not be
    // carried out. Only a failed expectation is the former; the totals in junit() split the
    // results the same way and have to change along with this.
    const bool failure = row.result == Result::failed;
    // Gives the place as "login.txt:12: " and the command, a form many tools recognise as a source
    // position; a row without a line number leaves it out.
    std::string where =
        row.line ? scriptName + ":" + std::to_string(row.line) + ": " + row.command + "\n" : "";
    text += ">\n      <" + std::string(failure ? "failure" : "error") +
            attribute("message", detail(row)) +
            attribute("type", MatrixRow::resultName(row.result)) + ">" +
            xmlText(where + heldText(row)) + "</" + (failure ? "failure" : "error") + ">\n";
    // The console belongs to the case it came from, so it goes inside the testcase, after the
    // failure or error.
    if (!row.console.empty())
        text += "      <system-err>" + xmlText(row.console) + "</system-err>\n";
    return text + "    </testcase>\n";
}

std::string counts(std::size_t tests, std::size_t failures, std::size_t errors, double seconds) {
    return attribute("tests", std::to_string(tests)) +
           attribute("failures", std::to_string(failures)) +
           attribute("errors", std::to_string(errors)) + attribute("time", fixed(seconds, 3));
}

// A value of an axis as the table shows it: a value the script pins is marked so.
std::string axisCell(const std::string& value, bool pinned) {
    return pinned ? value + " (pinned)" : value;
}

Result resultNamed(const std::string& name) {
    for (Result result : kResults)
        if (name == MatrixRow::resultName(result))
            return result;
    // Reached when a saved row names an unknown result; rowOf catches this and turns it into an
    // error that quotes the name.
    throw std::invalid_argument("'" + name + "' is no result");
}

} // namespace

// No more rows can run at once than there are, so 8 jobs for 3 rows are told as 3. The count is
// taken from rows_ because the parameter has been moved from by then, which needs rows_ to be
// declared ahead of jobs_ in the class.
MatrixReport::MatrixReport(std::vector<MatrixRow> rows, std::string name, double seconds,
                           unsigned jobs)
    : rows_(std::move(rows)), name_(std::move(name)), seconds_(seconds),
      jobs_(static_cast<unsigned>(std::min<std::size_t>(jobs, rows_.size()))) {}

std::size_t MatrixReport::count(Result result) const {
    return static_cast<std::size_t>(std::count_if(
        rows_.begin(), rows_.end(), [&](const MatrixRow& row) { return row.result == result; }));
}

// Names each script once, in the order of its first row. A set would lose that order, which the
// page's sections and the JUnit suites follow.
std::vector<std::string> MatrixReport::scripts() const {
    std::vector<std::string> names;
    for (const auto& row : rows_)
        if (std::find(names.begin(), names.end(), row.script) == names.end())
            names.push_back(row.script);
    return names;
}

std::string MatrixReport::table(std::size_t width, bool colour) const {
    // The orientation column appears if at least one row has an orientation; rows without one then
    // show an empty cell, so that the columns still line up.
    const bool turned = std::any_of(rows_.begin(), rows_.end(), [](const MatrixRow& row) {
        return row.combination.orientation.has_value();
    });
    const bool manyScripts = scripts().size() > 1;
    // The first line holds the headings, so the row at index n fills line n + 1. The headings and
    // the cells below have to be added under the same conditions and in the same order.
    std::vector<std::vector<std::string>> cells(1);
    if (manyScripts)
        cells[0].push_back("script");
    for (const char* heading : {"release", "idiom"})
        cells[0].push_back(heading);
    if (turned)
        cells[0].push_back("orientation");
    for (const char* heading : {"result", "line", "what"})
        cells[0].push_back(heading);
    for (const auto& row : rows_) {
        const auto& combination = row.combination;
        std::vector<std::string> line;
        if (manyScripts)
            line.push_back(row.script);
        line.push_back(axisCell(combination.release, combination.pinsRelease()));
        line.push_back(axisCell(combination.idiom, combination.pinsIdiom()));
        if (turned)
            line.push_back(
                axisCell(combination.orientation.value_or(""), combination.pinsOrientation()));
        line.push_back(MatrixRow::resultName(row.result));
        line.push_back(row.line ? std::to_string(row.line) : "");
        line.push_back(detail(row));
        cells.push_back(line);
    }
    std::vector<std::size_t> widths(cells[0].size(), 0);
    for (const auto& line : cells)
        for (std::size_t i = 0; i < line.size(); ++i)
            widths[i] = std::max(widths[i], line[i].size());
    // The last cell, what went wrong, takes what is left of the width.
    std::size_t before = 0;
    // Adds up the columns before the last one, each with its gap of two spaces.
    for (std::size_t i = 0; i + 1 < widths.size(); ++i)
        before += widths[i] + 2;
    // With width 80 and 50 taken the last cell gets 30; with 70 taken it gets 20, not 10, and the
    // line runs over. The comparison comes before the subtraction because these numbers are
    // unsigned and would wrap round. Width 0 gives 0, which cuts nothing.
    const std::size_t last =
        width ? std::max(width > before ? width - before : 0, kNarrowestCell) : 0;
    // Counts the columns ahead of the result: release and idiom make 2, and an orientation or a
    // script column adds 1 each, so a table with both has it at 4.
    const std::size_t resultColumn = (manyScripts ? 1 : 0) + (turned ? 3 : 2);
    std::string text;
    for (std::size_t at = 0; at < cells.size(); ++at) {
        const auto& line = cells[at];
        std::string printed;
        for (std::size_t i = 0; i < line.size(); ++i) {
            std::string cell = i + 1 < line.size() ? line[i] : cutToWidth(line[i], last);
            // The codes go round the word, the padding after them, so the columns stay.
            if (colour && at > 0 && i == resultColumn)
                cell = (rows_[at - 1].result == Result::pass ? TerminalColour::kGreen
                                                             : TerminalColour::kRed) +
                       cell + TerminalColour::kPlain;
            printed += cell;
            // The padding is measured on the plain cell and not on the coloured one, whose codes
            // take no room on the screen. The last cell gets none.
            if (i + 1 < line.size())
                printed += std::string(widths[i] - line[i].size() + 2, ' ');
        }
        // A passing row ends in an empty cell, so the padding before it would be left hanging at
        // the line's end. If nothing but spaces were found, npos + 1 wraps to 0 and the whole line
        // is cleared.
        printed.erase(printed.find_last_not_of(' ') + 1);
        text += printed + "\n";
    }
    return text;
}

nlohmann::json MatrixReport::rowJSON(const MatrixRow& row) {
    nlohmann::json object = {{"script", row.script},
                             {"release", row.combination.release},
                             {"idiom", row.combination.idiom},
                             {"result", MatrixRow::resultName(row.result)},
                             {"seconds", row.seconds}};
    // Text of one or two characters that reads as a number is written as a number, so "3" becomes
    // 3; anything else stays a string. rowOf takes both kinds.
    if (const auto& orientation = row.combination.orientation) {
        // A number, as the axis gives it; a value a script pins is as it wrote it.
        const auto number =
            orientation->size() < 3 ? parseDecimal<unsigned>(*orientation) : std::nullopt;
        object["orientation"] =
            number ? nlohmann::json(static_cast<int>(*number)) : nlohmann::json(*orientation);
    }
    if (!row.combination.pinned.empty())
        object["pinned"] = row.combination.pinned;
    // Written with forward slashes on every platform, so a folder made on one can be read on
    // another.
    if (!row.trace.empty())
        object["trace"] = row.trace.generic_string();
    if (!row.traceNote.empty())
        object["traceNote"] = row.traceNote;
    // The keys below belong to a failure, so a passing row ends here, and neither its line nor its
    // console reaches the JSON.
    if (row.result == Result::pass)
        return object;
    if (row.line)
        object["line"] = row.line;
    if (!row.command.empty())
        object["command"] = row.command;
    object["message"] = row.message;
    // Tested for being set and not for null, since null may be the very value the state held. The
    // diff and the stack have no such case and use null for being absent.
    if (row.held)
        object["held"] = *row.held;
    if (!row.diff.is_null())
        object["diff"] = row.diff;
    if (!row.stack.is_null())
        object["stack"] = row.stack;
    if (!row.console.empty())
        object["console"] = row.console;
    return object;
}

// Starts from the public object, so the kept form has all its keys and adds those a later page or
// merge needs.
nlohmann::json MatrixReport::keptJSON(const MatrixRow& row) {
    auto object = rowJSON(row);
    // The row's position in the whole matrix, by which a merge of shards puts the rows back in
    // order.
    object["place"] = row.place;
    // Levels and their times are matched by index, so they are written together or not at all.
    if (row.levels.is_array() && !row.levels.empty()) {
        object["levels"] = row.levels;
        object["levelTimes"] = row.levelTimes;
    }
    if (!row.expected.is_null())
        object["expected"] = row.expected;
    if (row.traceTime)
        object["traceTime"] = *row.traceTime;
    if (row.traceLine)
        object["traceLine"] = row.traceLine;
    if (row.startLevel)
        object["startLevel"] = *row.startLevel;
    return object;
}

// The JSON library's own errors (a key missing, a value of another type) name what was wrong.
platform::ErrorOr<MatrixRow> MatrixReport::rowOf(const nlohmann::json& kept) try {
    // Script, release, idiom and result are read with at(), which throws when the key is missing;
    // the other keys have defaults, because the writers leave out what is empty. The try spans the
    // whole function, so a value of the wrong type anywhere ends in an error and not in a
    // half-filled row.
    MatrixRow row;
    row.script = kept.at("script").get<std::string>();
    row.place = kept.value("place", std::size_t{0});
    row.combination.release = kept.at("release").get<std::string>();
    row.combination.idiom = kept.at("idiom").get<std::string>();
    // A number is turned back into text, as the row holds the orientation as a string. The key is
    // asked for first because [] on a const JSON object must not be given a missing one.
    if (kept.contains("orientation"))
        row.combination.orientation = kept["orientation"].is_string()
                                          ? kept["orientation"].get<std::string>()
                                          : std::to_string(kept["orientation"].get<int>());
    row.combination.pinned =
        kept.value("pinned", nlohmann::json::object()).get<std::map<std::string, std::string>>();
    row.result = resultNamed(kept.at("result").get<std::string>());
    row.seconds = kept.value("seconds", 0.0);
    row.line = kept.value("line", 0);
    row.command = kept.value("command", "");
    row.message = kept.value("message", "");
    // A key that is there with the value null still sets held, which keeps "held null" apart from
    // "nothing held".
    if (kept.contains("held"))
        row.held = kept["held"];
    row.diff = kept.value("diff", nlohmann::json());
    row.stack = kept.value("stack", nlohmann::json());
    row.console = kept.value("console", "");
    // Stays as it was written, relative to the results folder, so a caller that works with several
    // folders has to resolve it itself.
    row.trace = kept.value("trace", "");
    row.traceNote = kept.value("traceNote", "");
    row.levels = kept.value("levels", nlohmann::json::array());
    row.levelTimes = kept.value("levelTimes", nlohmann::json::array());
    row.expected = kept.value("expected", nlohmann::json());
    if (kept.contains("traceTime"))
        row.traceTime = kept["traceTime"].get<double>();
    row.traceLine = kept.value("traceLine", 0);
    if (kept.contains("startLevel"))
        row.startLevel = kept["startLevel"].get<double>();
    return row;
} catch (const std::exception& error) {
    return platform::Error{std::string("a row that cannot be read: ") + error.what()};
}

// Uses the public form of a row, so the place, the levels and the trace's moment do not show up in
// this output.
std::string MatrixReport::jsonLines() const {
    std::string text;
    for (const auto& row : rows_)
        text += jsonText(rowJSON(row)) + "\n";
    return text;
}

// One suite a script, its cases in the rows' order; the suite's time is its rows' own.
std::string MatrixReport::junit() const {
    const auto failures = count(Result::failed);
    // Whatever neither passed nor failed an expectation is an error: of 10 rows with 7 passed and
    // 2 failed, 1 is left.
    const auto errors = rows_.size() - failures - count(Result::pass);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                       counts(rows_.size(), failures, errors, seconds_) + ">\n";
    // Goes through all rows once for each script, so a suite is complete even when the rows of
    // several scripts are mixed. The document's time is the one given to the report, so the
    // suites' times need not add up to it.
    for (const auto& script : scripts()) {
        std::size_t tests = 0, failed = 0, passed = 0;
        double seconds = 0;
        std::string cases;
        for (const auto& row : rows_) {
            if (row.script != script)
                continue;
            ++tests;
            failed += row.result == Result::failed;
            passed += row.result == Result::pass;
            seconds += row.seconds;
            cases += junitCase(row, script.empty() ? name_ : script);
        }
        // A row without a script name would leave the suite nameless, so the report's name takes
        // its place, just as it does in the cases.
        text += "  <testsuite" + attribute("name", script.empty() ? name_ : script) +
                counts(tests, failed, tests - failed - passed, seconds) +
                attribute("skipped", "0") + ">\n" + cases + "  </testsuite>\n";
    }
    return text + "</testsuites>\n";
}

std::string MatrixReport::summary() const {
    std::string text = name_ + ": " + std::to_string(rows_.size()) +
                       (rows_.size() == 1 ? " combination" : " combinations");
    // The passes are named even when there are none, and being first in kResults they bring the
    // colon. Three passes and a crash read ": 3 pass, 1 crashed", and no passes still read ": 0
    // pass".
    for (Result result : kResults)
        if (auto n = count(result); n > 0 || result == Result::pass)
            text += (result == Result::pass ? ": " : ", ") + std::to_string(n) + " " +
                    MatrixRow::resultName(result);
    return text + " (" + fixed(seconds_, 1) + " s, " + std::to_string(jobs_) + " at once)";
}

int MatrixReport::exitCode() const {
    // A bad script outranks the other results: one such row gives 2 even when others failed or
    // crashed. Otherwise the code is 0 if all passed, which holds for a report without rows as
    // well, and 1 if not.
    if (count(Result::badScript) > 0)
        return 2;
    return count(Result::pass) == rows_.size() ? 0 : 1;
}

} // namespace sim
