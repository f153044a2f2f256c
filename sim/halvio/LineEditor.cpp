#include <halvio/LineEditor.h>

#include <script/ScriptLine.h>

#include <histedit.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace sim {
namespace {

constexpr int kHistoryLines = 1000;

LineEditor* owner(EditLine* editor) {
    void* data = nullptr;
    ::el_get(editor, EL_CLIENTDATA, &data);
    return static_cast<LineEditor*>(data);
}

// The longest start the candidates share.
std::string sharedStart(const std::vector<std::string>& candidates) {
    std::string start = candidates.front();
    for (const auto& candidate : candidates)
        start.erase(
            std::mismatch(start.begin(), start.end(), candidate.begin(), candidate.end()).first,
            start.end());
    return start;
}

// A candidate as it is typed: in quotes when it holds a space.
std::string written(const std::string& word) {
    return word.find(' ') == std::string::npos ? word : "\"" + word + "\"";
}

} // namespace

LineEditor::LineEditor(std::string prompt, std::filesystem::path historyFile, Completer completer)
    : prompt_(std::move(prompt)), historyFile_(std::move(historyFile)),
      completer_(std::move(completer)) {
    editor_ = ::el_init("halvio", stdin, stdout, stderr);
    history_ = ::history_init();
    HistEvent event;
    ::history(history_, &event, H_SETSIZE, kHistoryLines);
    ::history(history_, &event, H_SETUNIQUE, 1);
    if (!historyFile_.empty())
        ::history(history_, &event, H_LOAD, historyFile_.c_str());
    ::el_set(editor_, EL_CLIENTDATA, this);
    ::el_set(editor_, EL_EDITOR, "emacs");
    ::el_set(editor_, EL_PROMPT, &LineEditor::prompt);
    ::el_set(editor_, EL_HIST, ::history, history_);
    // Ctrl-C reaches the editor as a key, not as the signal that ends halvio at any other time.
    ::el_set(editor_, EL_SETTY, "-d", "-isig", nullptr);
    // Functions are added by their wide names: the narrow call keeps a wide copy of each name that
    // the editor never frees.
    ::el_wset(editor_, EL_ADDFN, L"halvio-complete", L"complete the word", &LineEditor::complete);
    ::el_set(editor_, EL_BIND, "^I", "halvio-complete", nullptr);
    ::el_wset(editor_, EL_ADDFN, L"halvio-interrupt", L"abandon the line", &LineEditor::interrupt);
    ::el_set(editor_, EL_BIND, "^C", "halvio-interrupt", nullptr);
}

LineEditor::~LineEditor() {
    ::el_end(editor_);
    ::history_end(history_);
}

std::filesystem::path LineEditor::defaultHistoryFile() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path folder;
    if (state && *state)
        folder = std::filesystem::path(state) / "halvio";
    else if (home && *home)
        folder = std::filesystem::path(home) / ".local" / "state" / "halvio";
    else
        return {};
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    return folder / "history";
}

std::optional<std::string> LineEditor::readLine() {
    for (;;) {
        interrupted_ = false;
        int count = 0;
        const char* typed = ::el_gets(editor_, &count);
        if (!typed || count <= 0) {
            std::fputs("\n", stdout);
            return std::nullopt;
        }
        // The line stays on the screen, marked as abandoned, and a new prompt follows.
        if (interrupted_) {
            std::fputs("^C\n", stdout);
            continue;
        }
        std::string line(typed);
        if (line.ends_with('\n'))
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) {
            HistEvent event;
            ::history(history_, &event, H_ENTER, line.c_str());
            // Saved at once, so that a session that ends any way keeps what it was given.
            if (!historyFile_.empty())
                saveHistory();
        }
        return line;
    }
}

// Written without following a link standing at the file's name, which halvio chooses itself: a
// link planted there would have the history written over whatever it points to.
void LineEditor::saveHistory() {
    const int descriptor =
        ::open(historyFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    FILE* file = descriptor < 0 ? nullptr : ::fdopen(descriptor, "w");
    if (!file) {
        if (!std::exchange(historyRefused_, true))
            std::fprintf(stderr, "halvio: the history is not kept in %s: %s\n",
                         historyFile_.c_str(),
                         errno == ELOOP ? "a symbolic link stands there" : std::strerror(errno));
        if (descriptor >= 0)
            ::close(descriptor);
        return;
    }
    HistEvent event;
    ::history(history_, &event, H_SAVE_FP, file);
    std::fclose(file);
}

char* LineEditor::prompt(EditLine* editor) {
    return owner(editor)->prompt_.data();
}

unsigned char LineEditor::interrupt(EditLine* editor, int) {
    owner(editor)->interrupted_ = true;
    return CC_NEWLINE;
}

unsigned char LineEditor::complete(EditLine* editor, int) {
    return owner(editor)->completeLine();
}

unsigned char LineEditor::completeLine() {
    const LineInfo* line = ::el_line(editor_);
    const std::string before(line->buffer, line->cursor);
    auto split = splitScriptLine(before + "\x01");
    if (!split)
        split = splitScriptLine(before + "\x01\"");
    if (!split || split->words.empty())
        return CC_ERROR;
    // The marker stands where the cursor is: the word that holds it is the one being typed.
    auto& words = split->words;
    std::string typed = words.back();
    typed.pop_back();
    words.pop_back();
    std::vector<std::string> candidates;
    try {
        for (const auto& candidate : completer_(words, typed))
            if (candidate.starts_with(typed))
                candidates.push_back(candidate);
    } catch (const std::exception&) {
        // A device that cannot answer offers nothing; the line is left as typed.
        return CC_ERROR;
    }
    if (candidates.empty())
        return CC_ERROR;
    const std::string start = sharedStart(candidates);
    // What is typed is replaced whole, so that a word with a space gains its opening quote.
    const bool quotedBefore = !before.empty() && before.size() > typed.size() &&
                              before[before.size() - typed.size() - 1] == '"';
    if (candidates.size() == 1) {
        const std::string& word = candidates.front();
        const bool step = word.ends_with('/') || word.ends_with('=');
        const bool spaced = word.find(' ') != std::string::npos || quotedBefore;
        ::el_deletestr(editor_, static_cast<int>(typed.size() + (quotedBefore ? 1 : 0)));
        std::string text = spaced ? "\"" + word + (step ? "" : "\"") : word;
        ::el_insertstr(editor_, (text + (step ? "" : " ")).c_str());
        return CC_REFRESH;
    }
    if (start.size() > typed.size()) {
        ::el_deletestr(editor_, static_cast<int>(typed.size() + (quotedBefore ? 1 : 0)));
        const bool spaced = start.find(' ') != std::string::npos || quotedBefore;
        ::el_insertstr(editor_, (spaced ? "\"" + start : start).c_str());
        return CC_REFRESH;
    }
    std::string list = "\n";
    for (const auto& candidate : candidates)
        list += written(candidate) + "  ";
    std::fputs((list + "\n").c_str(), stdout);
    return CC_REDISPLAY;
}

} // namespace sim
