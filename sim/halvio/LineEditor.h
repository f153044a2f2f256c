#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct editline;
struct history;

namespace sim {

// Lines typed at a terminal (libedit): a prompt, line editing, a history kept in a file between
// sessions, Tab completing the word at the cursor, and Ctrl-C clearing the line (Ctrl-D on an
// empty line ends the input) rather than ending the session.
class LineEditor final {
  public:
    // The words that may stand where the last word is being typed, given the words before it;
    // a word ending in '/' or '=' is a step on the way, completed without a space after it.
    using Completer = std::function<std::vector<std::string>(const std::vector<std::string>& before,
                                                             const std::string& typed)>;

    LineEditor(std::string prompt, std::filesystem::path historyFile, Completer completer);
    ~LineEditor();
    LineEditor(const LineEditor&) = delete;
    LineEditor& operator=(const LineEditor&) = delete;

    // The next line; nothing once the person ends the input.
    std::optional<std::string> readLine();

    // Where the history is kept: $XDG_STATE_HOME/halvio/history, or under ~/.local/state.
    static std::filesystem::path defaultHistoryFile();

  private:
    static char* prompt(editline* editor);
    static unsigned char complete(editline* editor, int key);
    static unsigned char interrupt(editline* editor, int key);
    unsigned char completeLine();
    void saveHistory();

    std::string prompt_;
    std::filesystem::path historyFile_;
    Completer completer_;
    editline* editor_ = nullptr;
    history* history_ = nullptr;
    bool interrupted_ = false;
    bool historyRefused_ = false; // told once
};

} // namespace sim
