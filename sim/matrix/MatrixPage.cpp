#include "MatrixPage.h"

#include "JSONText.h"
#include "MarkupText.h"
#include "Sha256.h"
#include "StackFrame.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace sim {
namespace {

std::string htmlText(const std::string& text) {
    return markupText(text, Markup::HTML);
}

constexpr double kPlotWidth = 160, kPlotHeight = 36;
constexpr std::size_t kPlotPoints = 400; // the most a row's plot draws; more are thinned out

constexpr const char* kStyle = R"(
body { font: 13px/1.4 system-ui, sans-serif; margin: 16px; color: #222; background: #f4f5f7; }
table { border-collapse: collapse; background: #fff; }
th, td { padding: 4px 8px; border-bottom: 1px solid #ddd; text-align: left; vertical-align: top; }
tr.pass td.result { color: #16702e; }
tr.fail td.result { color: #b00; font-weight: bold; }
svg { background: #111; }
pre { margin: 4px 0 0; max-width: 60em; white-space: pre-wrap; font-size: 11px; }
code { white-space: pre-wrap; }
)";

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
    std::ostringstream text;
    text.precision(digits);
    text << std::fixed << value;
    return text.str();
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
    std::string pins;
    for (const auto& [key, value] : row.combination.pinned)
        pins += (pins.empty() ? "" : " ") + key + "=" + value;
    return row.combination.name() + " (pinned by the script: " + pins + ")";
}

// The levels as a step line over the run's virtual time (or in turn, when they were all set at
// one time); each drawn point's time and level are on the line too.
std::string levelPlot(const MatrixRow& row) {
    std::vector<std::pair<double, double>> points;
    for (std::size_t i = 0; i < row.levels.size(); ++i)
        if (row.levels[i].is_number())
            points.emplace_back(i < row.levelTimes.size() && row.levelTimes[i].is_number()
                                    ? row.levelTimes[i].get<double>()
                                    : 0.0,
                                row.levels[i].get<double>());
    std::string svg = "<svg width=\"" + number(kPlotWidth) + "\" height=\"" + number(kPlotHeight) +
                      "\" viewBox=\"0 0 " + number(kPlotWidth) + " " + number(kPlotHeight) +
                      "\" role=\"img\" aria-label=\"" + std::to_string(points.size()) +
                      " levels\">";
    if (points.empty())
        return svg + "</svg>";
    const std::size_t stride = (points.size() + kPlotPoints - 1) / kPlotPoints;
    const double first = points.front().first, last = points.back().first;
    const bool byTime = last > first;
    auto x = [&](std::size_t i) {
        const double share = byTime              ? (points[i].first - first) / (last - first)
                             : points.size() > 1 ? double(i) / double(points.size() - 1)
                                                 : 0.0;
        return 2 + share * (kPlotWidth - 4);
    };
    auto y = [](double level) {
        return kPlotHeight - 2 - std::clamp(level, 0.0, 1.0) * (kPlotHeight - 4);
    };
    std::string line, drawn, previous;
    for (std::size_t i = 0; i < points.size(); i += stride) {
        if (!previous.empty())
            line += " " + number(x(i)) + "," + previous;
        previous = number(y(points[i].second));
        line += (line.empty() ? "" : " ") + number(x(i)) + "," + previous;
        drawn += (drawn.empty() ? "" : ",") +
                 nlohmann::json::array({points[i].first, points[i].second}).dump();
    }
    // After the last level set, the level is what it was.
    line += " " + number(kPlotWidth - 2) + "," + previous;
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
    if (row.result == MatrixRow::Result::pass)
        return "";
    std::string cell = "<code>" + htmlText(row.command) + "</code>";
    if (row.expected.is_object())
        cell += "<div class=\"expected\">expected: <code>" +
                htmlText(row.expected.value("path", "") + " " + row.expected.value("op", "") + " " +
                         row.expected.value("value", "")) +
                "</code></div>";
    if (row.diff.is_array())
        cell += differenceTable(row.diff);
    else if (row.held)
        cell +=
            "<div class=\"actual\">actual: <code>" + htmlText(row.held->dump()) + "</code></div>";
    cell += "<div class=\"message\">" + htmlText(row.message) + "</div>";
    if (row.stack.is_array())
        cell += stackList(row.stack.get<Stack>());
    if (!row.console.empty())
        cell +=
            "<details><summary>console</summary><pre>" + htmlText(row.console) + "</pre></details>";
    return cell;
}

std::string rowHtml(const MatrixRow& row) {
    const bool pass = row.result == MatrixRow::Result::pass;
    std::string html = "<tr class=\"" + std::string(pass ? "pass" : "fail") + "\"><td>" +
                       htmlText(row.script) + "</td><td>" + htmlText(combinationText(row)) +
                       "</td><td class=\"result\">" + MatrixRow::resultName(row.result) +
                       "</td><td>" + number(row.seconds) + " s</td><td>" + levelPlot(row) +
                       "</td><td>" + (row.line ? std::to_string(row.line) : "") + "</td><td>" +
                       failureCell(row) + "</td><td>";
    if (!row.trace.empty())
        html += "<a class=\"trace\" href=\"" + htmlText(traceLink(row)) + "\">trace</a>";
    if (!row.traceNote.empty())
        html += "<div class=\"trace-note\">" + htmlText(row.traceNote) + "</div>";
    return html + "</td></tr>\n";
}

} // namespace

std::string MatrixPage::html(const MatrixReport& report) {
    std::string html =
        "<!doctype html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'sha256-" +
        sha256Base64(kStyle) + "'; base-uri 'none'; form-action 'none'\">\n<title>" +
        htmlText(report.name()) + ": halvio matrix</title>\n<style>" + kStyle +
        "</style>\n</head>\n<body>\n<h1>" + htmlText(report.name()) + "</h1>\n<p>" +
        htmlText(report.summary()) +
        "</p>\n<p>A row's trace opens in the viewer at its failure when this folder is served "
        "by <code>halvio show DIR</code>.</p>\n"
        "<table>\n<thead><tr><th>script</th><th>combination</th><th>result</th><th>time</th>"
        "<th>levels</th><th>line</th><th>what</th><th>trace</th></tr></thead>\n<tbody>\n";
    for (const auto& row : report.rows())
        html += rowHtml(row);
    return html + "</tbody>\n</table>\n</body>\n</html>\n";
}

} // namespace sim
