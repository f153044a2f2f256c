/*
 * Keeps the lines carried out and writes the gaps between them as waits. The recorded time moves
 * to the end of each line, and script() adds its closing wait to the text only, so that it can be
 * called again while recording goes on.
 */
#include <serve/ScriptRecorder.h>

#include <script/NumberWord.h>

#include <cmath>

namespace sim::serve {
namespace {

bool reaches(double from, const std::string& word, double to) {
    return from + parseDecimal<double>(word).value_or(0) == to;
}

} // namespace

void ScriptRecorder::restart(double now, std::vector<std::string> opening) {
    lines_ = std::move(opening);
    time_ = now;
    ++generation_;
}

void ScriptRecorder::record(const std::string& line, double before, double after) {
    // Measured from the end of the last line: after one that ran from 2 to 5, a line begun at 7
    // gets a wait of 2.
    if (before > time_)
        lines_.push_back("wait " + waitWord(time_, before));
    lines_.push_back(line);
    time_ = after;
}

std::string ScriptRecorder::script(double now, const std::vector<std::string>& expectations) const {
    std::string text = "# Recorded at halvio serve's page; halvio run replays it.\n";
    for (const auto& line : lines_)
        text += line + "\n";
    if (now > time_)
        text += "wait " + waitWord(time_, now) + "\n";
    for (const auto& line : expectations)
        text += line + "\n";
    return text;
}

std::string ScriptRecorder::waitWord(double from, double to) {
    const double difference = to - from;
    // Fewest decimals first, each tried by the addition itself: from 0.1 to 0.3 the word 0.2
    // fails, since that sum lands just above 0.3.
    for (int decimals = 0; decimals <= 20; ++decimals)
        if (auto word = numberText(difference, NumberForm::decimals(decimals));
            reaches(from, word, to))
            return word;
    // Else the difference's neighbours in turn, nearest first, each in its shortest form.
    double down = difference, up = difference;
    for (int step = 0; step < 16; ++step) {
        for (double value : {down, up})
            if (auto word = numberText(value); reaches(from, word, to))
                return word;
        down = std::nextafter(down, -HUGE_VAL);
        up = std::nextafter(up, HUGE_VAL);
    }
    return numberText(difference);
}

} // namespace sim::serve
