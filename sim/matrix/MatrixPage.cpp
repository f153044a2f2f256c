#include <matrix/MatrixPage.h>

#include <matrix/MarkupText.h>
#include <matrix/Sha256.h>
#include <script/NumberWord.h>
#include <support/JSONText.h>
#include <support/StackFrame.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {
namespace {

using Result = MatrixRow::Result;

std::string htmlText(const std::string& text) {
    return markupText(text, Markup::HTML);
}

// The results as the page groups them: what needs a look first.
constexpr Result kResultOrder[] = {Result::crashed, Result::hung, Result::badScript, Result::failed,
                                   Result::pass};

// A result as a class name and an element's id: pass, failed-expect, bad-script, ...
std::string resultClass(Result result) {
    std::string name = MatrixRow::resultName(result);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

constexpr const char* kStyle = R"(
body { font: 14px/1.45 system-ui, sans-serif; margin: 0; color: #1e2228; background: #f2f3f6; }
header { background: #223; color: #fff; padding: 12px 20px; }
header h1 { font-size: 18px; margin: 0 0 4px; }
header p { margin: 0; color: #dde; }
main { padding: 12px 20px 24px; }
fieldset.filter { border: 1px solid #ccd; border-radius: 6px; background: #fff; padding: 6px 10px; margin: 0 0 14px; }
fieldset.filter legend { font-weight: 600; padding: 0 4px; }
fieldset.filter label { margin-right: 14px; white-space: nowrap; }
section.script { margin: 0 0 22px; }
section.script h2 { font-size: 16px; margin: 0 0 2px; font-family: ui-monospace, monospace; }
section.script > p { margin: 0 0 8px; color: #445; }
section.group { margin: 0 0 12px; }
section.group h3 { font-size: 14px; margin: 0 0 4px; }
section.group.pass h3 { color: #16602a; }
section.group:not(.pass) h3 { color: #a00; }
table { border-collapse: collapse; background: #fff; width: 100%; }
table.rows { table-layout: fixed; }
table.rows th:nth-child(1) { width: 11em; }
table.rows th:nth-child(2) { width: 5em; }
table.rows th:nth-child(3) { width: 264px; }
table.rows th:nth-child(4) { width: 3.5em; }
table.rows th:nth-child(6) { width: 10.5em; }
th, td { padding: 6px 8px; border-bottom: 1px solid #dde; text-align: left; vertical-align: top; }
th { font-size: 12px; color: #445; background: #f7f7fa; }
td.combination { white-space: nowrap; font-weight: 600; }
td.time, td.line { white-space: nowrap; }
tr.fail td.combination { border-left: 4px solid #c33; }
tr.pass td.combination { border-left: 4px solid #3a3; }
svg.levels text { font: 11px ui-monospace, monospace; fill: #223; }
.quiet { color: #667; }
code, pre { font-family: ui-monospace, monospace; font-size: 12px; white-space: pre-wrap; word-break: break-word; }
pre { margin: 4px 0 0; max-width: 70em; }
div.command code { font-weight: 600; }
div.expected, div.actual, div.message { margin-top: 2px; }
div.message { color: #8a1010; }
table.diff { width: auto; margin-top: 4px; font-size: 12px; }
table.diff th, table.diff td { padding: 2px 6px; }
ol.stack { margin: 4px 0 0; padding-left: 2.4em; font-size: 12px; }
details summary { cursor: pointer; color: #345; margin-top: 4px; }
a.trace { font-weight: 600; }
div.trace-note { font-size: 12px; color: #667; }
)";

// The filter: each choice leaves only its rows, and only the scripts that have any. The same for
// every report, whatever results it holds, so that its digest is known to halvio show DIR.
std::string filterStyle() {
    std::string style = "body:has(#show-failing:checked) .group.pass,\n"
                        "body:has(#show-failing:checked) .script:not(:has(.group:not(.pass))) "
                        "{ display: none; }\n";
    for (auto result : kResultOrder) {
        const auto name = resultClass(result);
        style += "body:has(#show-" + name + ":checked) .group:not(." + name +
                 "),\nbody:has(#show-" + name + ":checked) .script:not(:has(.group." + name +
                 ")) { display: none; }\n";
    }
    return style;
}

// A relative path as a link's query value: each byte that is not plainly safe in an address,
// escaped.
std::string linkTo(const std::filesystem::path& path) {
    std::string link;
    for (unsigned char c : path.generic_string()) {
        if (std::isalnum(c) ||
            std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
            link += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            link += escaped;
        }
    }
    return link;
}

std::string number(double value, int digits = 2) {
    return numberText(value, NumberForm::decimals(digits));
}

// A level as a person reads it: two decimals, three where the third is not 0 (0.625).
std::string levelText(double level) {
    auto text = number(level, 3);
    if (text.size() > 2 && text.back() == '0')
        text.pop_back();
    return text;
}

// The trace in the viewer, at the failing line's moment (#t=TIME&line=N, as the viewer's
// address names a moment), or at the last line of a run that stopped without one.
std::string traceLink(const MatrixRow& row) {
    std::string link = "view?trace=" + linkTo(row.trace);
    if (row.traceTime)
        link += "#t=" + number(*row.traceTime, 3) +
                (row.traceLine ? "&line=" + std::to_string(row.traceLine) : "");
    return link;
}

// The axis values of a row, a value the script pins marked so.
std::string combinationText(const MatrixRow& row) {
    if (row.combination.pinned.empty())
        return row.combination.name();
    return row.combination.name() +
           " (pinned by the script: " + MatrixCombination::pinsText(row.combination.pinned) + ")";
}

constexpr double kPlotWidth = 160, kPlotHeight = 40, kLabelWidth = 44;
constexpr double kLeastRange =
    0.1; // a plot's scale spans this at least, so a small step stays small
constexpr std::size_t kPlotSteps =
    160; // the most steps drawn; more levels are drawn a range a step

// What the plot tells in words, for its title: the first level, what came after, the range.
std::string levelWords(const MatrixRow& row, const std::vector<double>& levels, double low,
                       double high) {
    std::string words = row.startLevel ? levelText(*row.startLevel) + " at boot" : "";
    if (levels.empty())
        return words + ", no level set";
    words += (words.empty() ? "" : ", then ");
    if (levels.size() <= 8)
        for (std::size_t i = 0; i < levels.size(); ++i)
            words += (i ? ", " : "") + levelText(levels[i]);
    else
        words += std::to_string(levels.size()) + " levels ending at " + levelText(levels.back());
    return words + " (" + std::to_string(levels.size()) + " set; from " + levelText(low) + " to " +
           levelText(high) + ")";
}

std::string svgText(double x, double y, const std::string& text, bool toTheLeft) {
    return "<text x=\"" + number(x) + "\" y=\"" + number(std::clamp(y, 10.0, kPlotHeight - 1)) +
           "\"" + (toTheLeft ? " text-anchor=\"end\"" : "") + ">" + text + "</text>";
}

// The levels the row's run went through, in the order they were set: the level at boot, then
// each level set, each a step of the same width, so that the level the run ended on is as wide
// as any; a run that set none is a flat line at its level. More levels than steps are drawn a
// range a step (the lowest to the highest, then the last). The scale spans the row's own range
// (at least 0.1), written at the left by its lowest and highest level, and the last level at the
// right, outside the line's area; the title tells the levels and their range. The levels set,
// with their times, are on the line too (data-points), the level at boot on the plot
// (data-start).
std::string levelPlot(const MatrixRow& row) {
    std::vector<double> levels;
    std::string drawn;
    for (std::size_t i = 0; i < row.levels.size(); ++i)
        if (row.levels[i].is_number())
            levels.push_back(row.levels[i].get<double>());
    if (levels.empty() && !row.startLevel)
        return row.trace.empty() ? "<span class=\"quiet\" title=\"--traces all keeps a trace of "
                                   "every row\">no trace kept</span>"
                                 : "<span class=\"quiet\">the device never booted</span>";
    std::vector<double> steps;
    if (row.startLevel)
        steps.push_back(*row.startLevel);
    steps.insert(steps.end(), levels.begin(), levels.end());
    const auto [lowest, highest] = std::minmax_element(steps.begin(), steps.end());
    const double middle = (*lowest + *highest) / 2;
    const double low = std::min(*lowest, middle - kLeastRange / 2);
    const double high = std::max(*highest, middle + kLeastRange / 2);
    const std::size_t stride = (steps.size() + kPlotSteps - 1) / kPlotSteps;
    const std::size_t count = (steps.size() + stride - 1) / stride;
    auto x = [&](std::size_t step) {
        return kLabelWidth + kPlotWidth * double(step) / double(count);
    };
    auto y = [&](double level) { return 3 + (high - level) / (high - low) * (kPlotHeight - 6); };
    auto point = [](double px, double py) { return number(px) + "," + number(py) + " "; };
    std::string line;
    for (std::size_t step = 0; step < count; ++step) {
        const auto from = steps.begin() + step * stride;
        const auto to = std::min(from + stride, steps.end());
        const auto [least, most] = std::minmax_element(from, to);
        if (step)
            line += point(x(step), y(*(from - 1)));
        if (stride > 1)
            line += point(x(step), y(*least)) + point(x(step), y(*most));
        line += point(x(step), y(*(to - 1))) + point(x(step + 1), y(*(to - 1)));
    }
    line.pop_back();
    for (std::size_t i = 0; i < levels.size(); i += stride) {
        const auto last = std::min(i + stride, levels.size()) - 1;
        const double t = last < row.levelTimes.size() && row.levelTimes[last].is_number()
                             ? row.levelTimes[last].get<double>()
                             : 0.0;
        drawn += (drawn.empty() ? "" : ",") + jsonText(nlohmann::json::array({t, levels[last]}));
    }
    const auto words = htmlText(levelWords(row, levels, *lowest, *highest));
    const auto width = number(kPlotWidth + 2 * kLabelWidth), height = number(kPlotHeight);
    std::string svg = "<svg class=\"levels\" width=\"" + width + "\" height=\"" + height +
                      "\" viewBox=\"0 0 " + width + " " + height +
                      "\" role=\"img\" aria-label=\"levels: " + words + "\" data-start=\"" +
                      (row.startLevel ? jsonText(*row.startLevel) : "null") + "\" data-range=\"[" +
                      jsonText(low) + "," + jsonText(high) + "]\"><title>levels: " + words +
                      "</title><rect x=\"" + number(kLabelWidth) + "\" y=\"0\" width=\"" +
                      number(kPlotWidth) + "\" height=\"" + height + "\" fill=\"#111\"/>";
    svg += svgText(kLabelWidth - 4, y(*highest) + 4, levelText(*highest), true);
    if (*lowest != *highest)
        svg += svgText(kLabelWidth - 4, y(*lowest) + 4, levelText(*lowest), true);
    svg +=
        svgText(kLabelWidth + kPlotWidth + 4, y(steps.back()) + 4, levelText(steps.back()), false);
    return svg + "<polyline fill=\"none\" stroke=\"#6cf\" stroke-width=\"1.5\" points=\"" + line +
           "\" data-points=\"[" + htmlText(drawn) + "]\"/></svg>";
}

// What differed, a row a key: its path, the value expected and the value there ("none" for a
// side without the key).
std::string differenceTable(const nlohmann::json& difference) {
    auto side = [](const nlohmann::json& entry, const char* name) {
        return entry.contains(name) ? "<code>" + htmlText(jsonText(entry[name])) + "</code>"
                                    : std::string("none");
    };
    std::string table = "<table class=\"diff\"><thead><tr><th>path</th><th>expected</th>"
                        "<th>actual</th></tr></thead><tbody>";
    for (const auto& entry : difference)
        table += "<tr><td><code>" + htmlText(entry.value("path", "")) + "</code></td><td>" +
                 side(entry, "expected") + "</td><td>" + side(entry, "actual") + "</td></tr>";
    return table + "</tbody></table>";
}

// Where a crash struck, innermost frame first: the function, and its source where known.
std::string stackList(const Stack& stack) {
    std::string list = "<ol class=\"stack\" start=\"0\">";
    for (const auto& frame : stack)
        list += "<li><code>" + htmlText(frameText(frame)) + "</code></li>";
    return list + "</ol>";
}

std::string failureCell(const MatrixRow& row) {
    if (row.result == Result::pass)
        return "";
    std::string cell = "<div class=\"command\"><code>" + htmlText(row.command) + "</code></div>";
    if (row.expected.is_object())
        cell += "<div class=\"expected\">expected: <code>" +
                htmlText(row.expected.value("path", "") + " " + row.expected.value("op", "") + " " +
                         row.expected.value("value", "")) +
                "</code></div>";
    if (row.diff.is_array())
        cell += differenceTable(row.diff);
    else if (row.held)
        cell += "<div class=\"actual\">actual: <code>" + htmlText(jsonText(*row.held)) +
                "</code></div>";
    cell += "<div class=\"message\">" + htmlText(row.message) + "</div>";
    if (row.stack.is_array())
        cell += "<details open><summary>where it crashed</summary>" +
                stackList(row.stack.get<Stack>()) + "</details>";
    if (!row.console.empty())
        cell += "<details><summary>console (its last lines)</summary><pre>" +
                htmlText(row.console) + "</pre></details>";
    return cell;
}

std::string traceCell(const MatrixRow& row) {
    std::string cell;
    if (!row.trace.empty()) {
        const std::string where =
            row.traceLine ? "at line " + std::to_string(row.traceLine) : std::string("at its end");
        cell += "<a class=\"trace\" href=\"" + htmlText(traceLink(row)) +
                "\" title=\"the trace of this row, in halvio show's viewer, " + htmlText(where) +
                (row.traceTime ? " (t = " + number(*row.traceTime, 3) + " s)" : "") + "\">open " +
                htmlText(where) + "</a>";
    }
    if (!row.traceNote.empty())
        cell += "<div class=\"trace-note\">" + htmlText(row.traceNote) + "</div>";
    return cell;
}

std::string rowHtml(const MatrixRow& row) {
    const bool pass = row.result == Result::pass;
    return "<tr class=\"" + std::string(pass ? "pass" : "fail") + "\"><td class=\"combination\">" +
           htmlText(combinationText(row)) + "</td><td class=\"time\">" + number(row.seconds) +
           " s</td><td>" + levelPlot(row) + "</td><td class=\"line\">" +
           (row.line ? std::to_string(row.line) : "") + "</td><td>" + failureCell(row) +
           "</td><td>" + traceCell(row) + "</td></tr>\n";
}

// How many rows of each result, in the page's order: "4 pass, 2 failed expect".
std::string countText(const std::vector<const MatrixRow*>& rows) {
    std::string text;
    for (auto result : kResultOrder) {
        const auto count = std::count_if(rows.begin(), rows.end(), [result](const MatrixRow* row) {
            return row->result == result;
        });
        if (count)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " +
                    MatrixRow::resultName(result);
    }
    return text;
}

// A script's rows, a group a result, what did not pass first.
std::string scriptSection(const std::string& script, const std::vector<const MatrixRow*>& rows,
                          std::size_t index) {
    const auto id = "script-" + std::to_string(index);
    std::string html = "<section class=\"script\" aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id +
                       "\">" + htmlText(script) + "</h2>\n<p>" + std::to_string(rows.size()) +
                       (rows.size() == 1 ? " combination: " : " combinations: ") + countText(rows) +
                       "</p>\n";
    for (auto result : kResultOrder) {
        std::string body;
        std::size_t count = 0;
        for (const auto* row : rows)
            if (row->result == result) {
                body += rowHtml(*row);
                ++count;
            }
        if (!count)
            continue;
        const auto name = resultClass(result);
        html += "<section class=\"group " + name + "\" aria-labelledby=\"" + id + " " + id + "-" +
                name + "\">\n<h3 id=\"" + id + "-" + name + "\">" + MatrixRow::resultName(result) +
                " (" + std::to_string(count) +
                ")</h3>\n<table class=\"rows\">\n<thead><tr><th scope=\"col\">combination"
                "</th><th scope=\"col\">time</th><th scope=\"col\">levels, in the order set</th>"
                "<th scope=\"col\">line</th><th scope=\"col\">what</th><th scope=\"col\">trace</th>"
                "</tr></thead>\n<tbody>\n" +
                body + "</tbody>\n</table>\n</section>\n";
    }
    return html + "</section>\n";
}

std::string filterChoices(const std::vector<const MatrixRow*>& rows,
                          const std::vector<Result>& present) {
    auto choice = [](const std::string& id, const std::string& label, std::size_t count,
                     bool checked) {
        return "<input type=\"radio\" name=\"show\" id=\"show-" + id + "\"" +
               (checked ? " checked" : "") + "><label for=\"show-" + id + "\">" + label + " (" +
               std::to_string(count) + ")</label>\n";
    };
    const auto failing = std::count_if(
        rows.begin(), rows.end(), [](const MatrixRow* row) { return row->result != Result::pass; });
    std::string html = "<fieldset class=\"filter\"><legend>Show</legend>\n" +
                       choice("all", "every row", rows.size(), true);
    if (failing && failing != static_cast<long>(rows.size()))
        html += choice("failing", "every row that did not pass", failing, false);
    for (auto result : present)
        html +=
            choice(resultClass(result), MatrixRow::resultName(result),
                   std::count_if(rows.begin(), rows.end(),
                                 [result](const MatrixRow* row) { return row->result == result; }),
                   false);
    return html + "</fieldset>\n";
}

std::string reportStyle() {
    return std::string(kStyle) + filterStyle();
}

} // namespace

std::string MatrixPage::policy() {
    return "default-src 'none'; style-src 'sha256-" + sha256Base64(reportStyle()) +
           "'; base-uri 'none'; form-action 'none'";
}

std::string MatrixPage::html(const MatrixReport& report) {
    std::vector<const MatrixRow*> all;
    std::map<std::string, std::vector<const MatrixRow*>> byScript;
    for (const auto& row : report.rows()) {
        all.push_back(&row);
        byScript[row.script].push_back(&row);
    }
    std::vector<Result> present;
    for (auto result : kResultOrder)
        if (std::any_of(all.begin(), all.end(),
                        [result](const MatrixRow* row) { return row->result == result; }))
            present.push_back(result);
    const auto failing = std::count_if(
        all.begin(), all.end(), [](const MatrixRow* row) { return row->result != Result::pass; });
    const std::string verdict =
        failing ? std::to_string(failing) + " of " + std::to_string(all.size()) + " did not pass"
                : "every row passed";
    std::string html =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        policy() + "\">\n<title>" + htmlText(report.name() + ": " + verdict) +
        " · halvio matrix</title>\n<style>" + reportStyle() +
        "</style>\n</head>\n<body>\n<header>\n<h1>" + htmlText(report.name()) + ": " +
        htmlText(verdict) + "</h1>\n<p>" + htmlText(report.summary()) +
        "</p>\n<p>A row's trace opens in the viewer at its failure when this folder is served "
        "by <code>halvio show DIR</code>.</p>\n</header>\n<main>\n" +
        filterChoices(all, present);
    std::size_t index = 0;
    for (const auto& script : report.scripts())
        html += scriptSection(script, byScript[script], ++index);
    return html + "</main>\n</body>\n</html>\n";
}

} // namespace sim
