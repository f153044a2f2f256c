#pragma once

#include <explore/ModelLine.h>

#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// What the preference bundle must do inside Settings: the pane opened at its address, each row
// showing its setting (or the setting's default) as last drawn, a change written under the
// setting's key with its type and followed by the preference-changed notification, the rows
// drawn again at every switch notification (once for each pane made in the process, whose
// observers stay), the iOS 11 rules, and the follow sheet, the post and the share. Which rows
// the pane has is the implementer's, and is read from the state; that each edits a setting of the
// store, with its type and default, is checked.
class PaneModel final {
  public:
    bool running() const { return running_; }
    void start();

    void open(const std::string& url, ModelLine& line);
    // A row set as the user would; false when the model cannot tell what it stores.
    void set(const std::string& row, const std::string& value, ModelLine& line);
    void tap(const std::string& row, ModelLine& line);
    void holdHeart(ModelLine& line);
    void answerSheet(const std::optional<std::string>& choice, ModelLine& line);
    void deliver(const std::string& name, ModelLine& line);

    // What Settings shows that the model predicts; the rows' layout is read from the state after.
    void predict(ModelLine& line, const nlohmann::json& after) const;
    void learn(const nlohmann::json& after);

  private:
    void draw(const ModelLine& line);
    void predictRow(const nlohmann::json& row, const std::string& pointer, ModelLine& line) const;
    void follow(ModelLine& line);
    void present(nlohmann::json sheet);

    bool running_ = false;
    bool given_ =
        true; // false once where Settings went is not known: the pane is predicted no more
    bool open_ = false;
    std::string url_;
    int made_ = 0;    // panes made in this Settings process, each leaving its observers
    int reloads_ = 0; // since the open pane was made
    // The settings file as the rows last drew it, with the rows set since.
    nlohmann::json drawn_;
    bool drawnKnown_ = true;
    std::vector<std::string> drawnUnknown_; // keys set to values the model cannot tell
    nlohmann::json sheet_; // what is presented over the pane, of its keys those predicted
    bool sheetKnown_ = true;
    bool stacked_ = false; // a sheet was presented over another, and some are still shown
};

} // namespace sim::explore
