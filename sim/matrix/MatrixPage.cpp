/*
 * Builds a matrix report as one HTML page, with its style, its script and the policy that admits
 * just these two inline. The page is put together as text from the inside out: cells make a row,
 * rows of one result make a group, groups make a script's section, and the sections follow a
 * header and a filter. The filter is pure CSS, so the radio buttons' ids, the groups' classes and
 * the generated style rules must agree, which they do by all taking their names from resultClass.
 * The policy's digests are taken from the same functions that supply the inline text, so the two
 * cannot drift apart.
 */
#include <matrix/MatrixPage.h>

#include <assets/PageAssets.h>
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
    // A space would split the name into two classes and break the id, so "bad script" becomes
    // "bad-script". The filter's rules, its radio buttons and the groups all depend on getting the
    // same name here.
    std::string name = MatrixRow::resultName(result);
    std::replace(name.begin(), name.end(), ' ', '-');
    return name;
}

// These bytes are part of the style digest in the policy, so any edit, even to white space,
// changes the policy too. The column widths go by position and have to follow the order of the
// headings in scriptSection; the fifth column, what went wrong, has no width and takes the space
// that is left.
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
    // The "failing" choice hides the pass groups, and then the script sections in which no other
    // group is left.
    std::string style = "body:has(#show-failing:checked) .group.pass,\n"
                        "body:has(#show-failing:checked) .script:not(:has(.group:not(.pass))) "
                        "{ display: none; }\n";
    // Rules are made for results a report does not hold as well. They do no harm there, since a
    // selector that asks for a checked button never matches when that button is not on the page.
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
    // Works on bytes, so a character of several bytes becomes several escapes. Slashes stay, and
    // "a b/c#1" becomes "a%20b/c%231", which keeps the # from starting the fragment too early.
    std::string link;
    // The byte has to be unsigned: std::isalnum is undefined for negative values other than EOF,
    // and the two-digit hex format needs a value from 0 to 255.
    for (unsigned char c : path.generic_string()) {
        if (std::isalnum(c) ||
            std::string_view("-._~/").find(static_cast<char>(c)) != std::string_view::npos) {
            link += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing null.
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

// The trace in the viewer, at the failing line's moment (#t=TIME&line=N, as the viewer's
// address names a moment), or at the last line of a run that stopped without one.
std::string traceLink(const MatrixRow& row) {
    // The line goes into the fragment only together with a time; a row that has a trace line but
    // no trace time gets a link to the trace alone.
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

// The levels the row's run went through, in the order they were set, for the report's script
// to draw as the page's plot module draws a row (drawLevelStrip): the level at boot, and each
// level set with its time.
std::string levelPlot(const MatrixRow& row) {
    // Makes pairs of time and level. Levels [0.8, null, 0.5] at times [1, 2, 3] become
    // [[1.0,0.8],[3.0,0.5]]: an entry that is not a number is dropped together with its time, and
    // a level whose time is absent or no number is put at 0.
    auto levels = nlohmann::json::array();
    for (std::size_t i = 0; i < row.levels.size(); ++i)
        if (row.levels[i].is_number())
            levels.push_back({i < row.levelTimes.size() && row.levelTimes[i].is_number()
                                  ? row.levelTimes[i].get<double>()
                                  : 0.0,
                              row.levels[i]});
    // With neither a level nor a start level there is nothing to draw, so a note stands in for the
    // plot, and whether a trace was kept decides which one. A start level alone is still drawn.
    if (levels.empty() && !row.startLevel)
        return row.trace.empty() ? "<span class=\"quiet\" title=\"--traces all keeps a trace of "
                                   "every row\">no trace kept</span>"
                                 : "<span class=\"quiet\">the device never booted</span>";
    // An unknown start level is written as the word null, since the page's script runs JSON.parse
    // on this attribute and empty text would make that throw.
    return "<svg class=\"levels\" data-start=\"" +
           (row.startLevel ? jsonText(*row.startLevel) : std::string("null")) +
           "\" data-levels=\"" + htmlText(jsonText(levels)) + "\"></svg>";
}

// What differed, a row a key: its path, the value expected and the value there ("none" for a
// side without the key).
std::string differenceTable(const nlohmann::json& difference) {
    // A side without the key gives the bare word none, while a value that is there stands in a
    // code element, so the string "none" or a JSON null is not mistaken for a missing key.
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
    // Counting starts at 0, so that the frame numbers agree with the "#0" of the JUnit text.
    std::string list = "<ol class=\"stack\" start=\"0\">";
    for (const auto& frame : stack)
        list += "<li><code>" + htmlText(frameText(frame)) + "</code></li>";
    return list + "</ol>";
}

std::string failureCell(const MatrixRow& row) {
    // A passing row leaves the cell empty, even when it has console text.
    if (row.result == Result::pass)
        return "";
    std::string cell = "<div class=\"command\"><code>" + htmlText(row.command) + "</code></div>";
    if (row.expected.is_object())
        cell += "<div class=\"expected\">expected: <code>" +
                htmlText(row.expected.value("path", "") + " " + row.expected.value("op", "") + " " +
                         row.expected.value("value", "")) +
                "</code></div>";
    // A list of differences says more than the whole value held, so the held value is shown only
    // when there is no such list.
    if (row.diff.is_array())
        cell += differenceTable(row.diff);
    else if (row.held)
        cell += "<div class=\"actual\">actual: <code>" + htmlText(jsonText(*row.held)) +
                "</code></div>";
    cell += "<div class=\"message\">" + htmlText(row.message) + "</div>";
    // The stack starts unfolded, as it tells where to look; the console, which may be long, starts
    // folded.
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
        // The link joins time and line with an ampersand, so it is escaped as HTML on top of the
        // address escaping that linkTo did.
        cell += "<a class=\"trace\" href=\"" + htmlText(traceLink(row)) +
                "\" title=\"the trace of this row, in halvio show's viewer, " + htmlText(where) +
                (row.traceTime ? " (t = " + number(*row.traceTime, 3) + " s)" : "") + "\">open " +
                htmlText(where) + "</a>";
    }
    // Shown with or without a trace, so a note can stand in a cell that has no link.
    if (!row.traceNote.empty())
        cell += "<div class=\"trace-note\">" + htmlText(row.traceNote) + "</div>";
    return cell;
}

std::string rowHtml(const MatrixRow& row) {
    // The row's class knows just pass and fail, for the coloured border; the exact result is the
    // class of the group around it, which is what the filter goes by. The six cells have to keep
    // the order of the headings in scriptSection.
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
        // Results that no row has are left out, and the separator depends on the text so far, so
        // the first one named gets no comma.
        if (count)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " +
                    MatrixRow::resultName(result);
    }
    return text;
}

// A script's rows, a group a result, what did not pass first.
std::string scriptSection(const std::string& script, const std::vector<const MatrixRow*>& rows,
                          std::size_t index) {
    // Ids are made from the section's number and not from the script's name, which may hold spaces
    // or other characters that do not suit an id. The second script's crashed group gets
    // "script-2-crashed", and its label joins the script's heading and its own.
    const auto id = "script-" + std::to_string(index);
    std::string html = "<section class=\"script\" aria-labelledby=\"" + id + "\">\n<h2 id=\"" + id +
                       "\">" + htmlText(script) + "</h2>\n<p>" + std::to_string(rows.size()) +
                       (rows.size() == 1 ? " combination: " : " combinations: ") + countText(rows) +
                       "</p>\n";
    // Goes through the rows once for each result, so within a group they keep the order they had
    // in the report.
    for (auto result : kResultOrder) {
        std::string body;
        std::size_t count = 0;
        for (const auto* row : rows)
            if (row->result == result) {
                body += rowHtml(*row);
                ++count;
            }
        // An empty group must not be written: the filter hides a script by finding that it has no
        // group of the chosen class, and an empty one would keep the section on the page.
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
    // The buttons share one name, so the browser lets just one be chosen. Id and label go in
    // unescaped, so they have to be plain text of the program's own and never text from a row.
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
    // Offered only when it would narrow the list: with 2 of 5 rows failing it appears, with 5 of 5
    // it would show the same as every row, and with none it would show nothing.
    if (failing && failing != static_cast<long>(rows.size()))
        html += choice("failing", "every row that did not pass", failing, false);
    // Just the results some row has get a button, in the order they were collected.
    for (auto result : present)
        html +=
            choice(resultClass(result), MatrixRow::resultName(result),
                   std::count_if(rows.begin(), rows.end(),
                                 [result](const MatrixRow* row) { return row->result == result; }),
                   false);
    return html + "</fieldset>\n";
}

// Both the style element and the policy's digest take their text from here. A browser applies the
// inline style only if the two match byte for byte.
std::string reportStyle() {
    return std::string(kStyle) + filterStyle();
}

// Each row's levels are drawn by the page's own plot module, built into halvio, which the
// report holds inline with the line that hands each row its levels.
std::string reportScript() {
    const PageAsset* plot = findPageAsset("/level-plot.js");
    // The page loads this as a module, which runs after the document has been parsed, so the svg
    // elements further down exist when the loop looks for them. The text holds nothing from the
    // report, which keeps its digest the same for each page.
    return std::string(plot->body) +
           "\nfor (const svg of document.querySelectorAll(\"svg.levels\"))\n"
           "  drawLevelStrip(svg, JSON.parse(svg.dataset.start), "
           "JSON.parse(svg.dataset.levels));\n";
}

} // namespace

std::string MatrixPage::policy() {
    // The digests cover exactly the text between the tags, with no line break added on either
    // side. Nothing from a report goes in, so a server can work the policy out without reading
    // one.
    return "default-src 'none'; style-src 'sha256-" + sha256Base64(reportStyle()) +
           "'; script-src 'sha256-" + sha256Base64(reportScript()) +
           "'; base-uri 'none'; form-action 'none'";
}

std::string MatrixPage::html(const MatrixReport& report) {
    // Pointers and not copies of the rows, so they depend on the report's own rows staying
    // unchanged and in place until the page is built.
    std::vector<const MatrixRow*> all;
    std::map<std::string, std::vector<const MatrixRow*>> byScript;
    for (const auto& row : report.rows()) {
        all.push_back(&row);
        byScript[row.script].push_back(&row);
    }
    // Collected in the page's order of results, so the filter's buttons come in the same order as
    // the groups.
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
    // The policy stands ahead of the style and the script, because a policy given in a meta
    // element governs only what comes after it. Style and script go in raw, as escaping would
    // change their digests, while the report's name and summary are escaped.
    std::string html =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
        policy() + "\">\n<title>" + htmlText(report.name() + ": " + verdict) +
        " · halvio matrix</title>\n<style>" + reportStyle() + "</style>\n<script type=\"module\">" +
        reportScript() + "</script>\n</head>\n<body>\n<header>\n<h1>" + htmlText(report.name()) +
        ": " + htmlText(verdict) + "</h1>\n<p>" + htmlText(report.summary()) +
        "</p>\n<p>A row's trace opens in the viewer at its failure when this folder is served "
        "by <code>halvio show DIR</code>.</p>\n</header>\n<main>\n" +
        filterChoices(all, present);
    // Sections follow the order of scripts(), where the map alone would give them sorted by name.
    // The number is raised before use, so the first section is script-1.
    std::size_t index = 0;
    for (const auto& script : report.scripts())
        html += scriptSection(script, byScript[script], ++index);
    return html + "</main>\n</body>\n</html>\n";
}

} // namespace sim
