/*
 * Matches the words of a script line to a command and to one of its written forms, and words the
 * usage errors and the help. Lookup, suggestions, usage lines and help all start from one table.
 * findCommand looks a name up, and unknownCommand words the error for a name it does not find;
 * formFor then picks the form whose handler is to run, or reports the word that fits none. Nothing
 * here calls a handler. The table is built once and never changes, so pointers to its commands and
 * forms stay good until exit.
 */
#include <runner/CommandTable.h>

#include <profile/DeviceSettings.h>
#include <runner/Commands.h>
#include <script/Suggest.h>
#include <support/Text.h>

#include <algorithm>

namespace sim {
namespace {

std::string joinForms(const std::vector<CommandForm>& forms) {
    return join(forms, " | ", &CommandForm::text);
}

// A placeholder takes whatever word stands there: its limits are not looked at, so "orient 9" fits
// at place 1 although N stops at 6. wrongWord therefore finds no wrong word in such a line.
bool fitsAt(const CommandForm& form, std::size_t place, const std::string& word) {
    auto literals = form.literalsAt(place);
    return form.placeholderAt(place) ||
           std::find(literals.begin(), literals.end(), word) != literals.end();
}

// What is wrong with a line that fits none of its command's forms, when a word of it is: the
// first word written where every form still in question writes only words of its own, and
// those words.
std::string wrongWord(const Command& command, const Words& words) {
    // Starts with all the forms and drops those the words rule out, place by place. For "switch
    // set maybe", "set" at place 1 leaves one form; at place 2 that form writes on, off or
    // indeterminate, so "maybe" is reported.
    std::vector<const CommandForm*> open;
    for (const auto& form : command.forms)
        open.push_back(&form);
    // Place 0 is the command's own name, which has been matched already.
    for (std::size_t place = 1; place < words.size() && !open.empty(); ++place) {
        std::vector<std::string> literals;
        bool anyWord = false;
        for (const auto* form : open) {
            // One placeholder among the open forms is enough to withhold a verdict: at place 1 of
            // front, BUNDLEID takes what none and noid do not.
            anyWord = anyWord || form->placeholderAt(place);
            // Two forms may write the same word at one place; listed twice, it would turn a single
            // choice into "one of".
            for (const auto& literal : form->literalsAt(place))
                if (std::find(literals.begin(), literals.end(), literal) == literals.end())
                    literals.push_back(literal);
        }
        const std::string& word = words[place];
        if (!anyWord && !literals.empty() &&
            std::find(literals.begin(), literals.end(), word) == literals.end()) {
            auto near = didYouMean(word, literals);
            return "'" + word + "' is not " + (literals.size() > 1 ? "one of " : "") +
                   listNames(literals) + (near.empty() ? "" : "; " + near);
        }
        // Narrowing comes after the check: done first, a word that fits no form would empty the
        // list before it could be reported.
        std::erase_if(open, [&](const CommandForm* form) { return !fitsAt(*form, place, word); });
    }
    // Empty when no single word is to blame, as when a line stops short: "touch down 5" fits at
    // each place it has.
    return {};
}

} // namespace

// An entry holds a name, the forms with their handlers, a summary and, for some, limits on
// placeholders. Limits and handlers refer to a placeholder by its spelling in the form:
// waitCommand asks for "SECONDS", so renaming it means changing the form, the limit and the
// handler together.
const std::vector<Command>& commandTable() {
    // Built at the first call, and just once even when threads race for it.
    static const std::vector<Command> table = {
        {"device",
         {{"device KEY=VALUE...", deviceCommand}},
         std::string("set the profile before boot; keys: ") + deviceSettingsHelp() +
             "; classes and calls default per release"},
        {"boot", {{"boot", bootCommand}}, "start SpringBoard and Settings"},
        {"respring", {{"respring", respringCommand}}, "restart SpringBoard"},
        {"crash",
         {{"crash springboard", crashCommand}},
         "SpringBoard dies as a crash would; respring brings it back"},
        {"activator",
         {{"activator send LISTENER", activatorSendCommand},
          {"activator list", activatorListCommand}},
         "deliver one Activator event to the listener under LISTENER (answers handled or "
         "unhandled); list the registered listeners with title, description, group and icon size"},
        {"brightness",
         {{"brightness L", brightnessCommand}},
         "set the backlight level directly, as the user's slider would (not one of the levels)",
         {{"L", {}}}},
        {"touch",
         {{"touch down X Y", touchDownCommand},
          {"touch move X Y", touchMoveCommand},
          {"touch up", touchUpCommand},
          {"touch cancel", touchCancelCommand}},
         "one finger on the screen, in screen points",
         {{"X", {}}, {"Y", {}}}},
        {"switch",
         {{"switch state", switchStateCommand},
          {"switch set on|off|indeterminate", switchSetCommand},
          {"switch alternate", switchAlternateCommand}},
         "the Flipswitch toggle"},
        {"front",
         {{"front BUNDLEID", frontCommand},
          {"front none", frontNoneCommand},
          {"front noid", frontNoIdentifierCommand}},
         "the application in front changes (none: the home screen; noid: an application without "
         "an identifier)"},
        {"lock", {{"lock", lockCommand}}, "the device locks"},
        {"unlock", {{"unlock", unlockCommand}}, "the device unlocks"},
        {"orient",
         {{"orient N", orientCommand}},
         "the device turns to orientation 1 to 6; the interface follows 1 to 4",
         {{"N", {1, 6, true}}}},
        {"wait",
         {{"wait SECONDS", waitCommand}},
         "advance the virtual clock; the timers due on the way fire in order",
         {{"SECONDS", {.low = 0}}}},
        {"notify", {{"notify post NAME", notifyCommand}}, "post a Darwin notification device-wide"},
        {"defaults",
         {{"defaults read DOMAIN [KEY]", defaultsReadCommand},
          {"defaults write DOMAIN KEY VALUE...", defaultsWriteCommand},
          {"defaults delete DOMAIN [KEY]", defaultsDeleteCommand}},
         "the preferences system, as the defaults tool does it. VALUE is a word (a string); "
         "-string, -int or -integer, -float or -real, -bool or -boolean (true, false, yes, no), "
         "-date (2024-05-01T12:00:00Z) or -data (hexadecimal) and its text; or -array, -array-add "
         "(appends), -dict or -dict-add (adds entries) and their elements, each a word or a type "
         "and its text, a dictionary's each after its key. Reading a domain or key that does not "
         "exist says so and fails (exit 1)"},
        {"plist",
         {{"plist print PATH", plistPrintCommand},
          {"plist set PATH KEY VALUE...", plistSetCommand},
          {"plist delete PATH KEY", plistDeleteCommand}},
         "a property list under the root, bypassing the preferences system: print shows any list "
         "with its types (strings quoted, reals with every digit, dates, data in hexadecimal); "
         "set and delete rewrite a dictionary whole, as a user or another program would. VALUE "
         "as defaults write takes it"},
        {"file",
         {{"file put PATH HOSTFILE", filePutCommand}, {"file remove PATH", fileRemoveCommand}},
         "place or remove any file under the root; HOSTFILE relative to the script's folder"},
        {"settings",
         {{"settings open [URL]", settingsOpenCommand},
          {"settings rows", settingsRowsCommand},
          {"settings set ROW VALUE", settingsSetCommand},
          {"settings tap ROW", settingsTapCommand},
          {"settings hold ROW", settingsHoldCommand}},
         "the pane in Settings; ROW is a row's key, identifier or label, or heart for the pane's "
         "button"},
        {"sheet",
         {{"sheet", sheetCommand},
          {"sheet choose TITLE", sheetChooseCommand},
          {"sheet cancel", sheetCancelCommand}},
         "the action sheet, share sheet or compose view over the pane, answered as the user would"},
        {"state",
         {{"state [PATH]", stateCommand}},
         "the whole observable device as JSON, or the value at PATH: a JSON Pointer "
         "(/settingsFile/HVDisable-com.example.game, /levels/-1 for the last level) or, where no "
         "key on the way holds a dot, dotted steps (overlay.visible); a missing key is an error"},
        {"expect",
         {{"expect PATH OP VALUE...", expectCommand}},
         "fail the run (exit 1) unless the value at PATH agrees; OP: == != < <= > >= contains, "
         "~= for numbers within 1e-6 of each other, and has for an object or array that holds "
         "the keys given with the values given, others allowed beside them (expect overlay has "
         "{\"visible\": true, \"alpha\": 0.1}); a failed == or has on an object or array "
         "shows what differs, key by key. VALUE is JSON, or bare words taken as a string; "
         "numbers that are not finite are the strings nan, inf and -inf. Any command "
         "may carry a guard, expect@>=9.0 (also > < <= == !=, a range 8.0-8.4, phone, pad, "
         "joined by commas): the line runs only on a device the guard admits"},
        {"trace",
         {{"trace", traceCommand}},
         "every level set since boot as CSV, t,level: the virtual time in seconds and the level"},
        {"log",
         {{"log", logCommand}},
         "the device's system log: what its processes printed and what the device itself "
         "reported (a file kept aside, a lock given up), one line each as PROCESS: message"},
        {"say", {{"say [TEXT...]", sayCommand}}, "print a line of narration"},
        {"help", {{"help [COMMAND]", helpCommand}}, "this list, or one command's usage"},
    };
    return table;
}

// Compares the whole name, case included, so a guard such as "@>=9.0" has to be split off first.
// Null means there is no such command; otherwise the pointer is into the table and is not the
// caller's to free.
const Command* findCommand(const std::string& name) {
    const auto& table = commandTable();
    auto found = std::find_if(table.begin(), table.end(),
                              [&](const Command& command) { return command.name == name; });
    return found == table.end() ? nullptr : &*found;
}

std::string usageLine(const Command& command, const Words& words) {
    std::vector<CommandForm> forms;
    // "touch down 5" gives just "touch down X Y"; "touch" alone or "touch dwon" leaves the list
    // empty, and then all four touch forms are shown.
    if (words.size() >= 2)
        std::copy_if(command.forms.begin(), command.forms.end(), std::back_inserter(forms),
                     [&](const CommandForm& form) { return form.verb() == words[1]; });
    return joinForms(forms.empty() ? command.forms : forms);
}

LineResult<const CommandForm*> formFor(const Command& command, const Words& words) {
    const CommandForm* meant = nullptr;
    // A later form replaces the chosen one only when it matches strictly more literals, so on a
    // tie the order in the table decides. With "front none", BUNDLEID is taken first and then
    // gives way to the form that writes "none" itself.
    for (const auto& form : command.forms)
        if (form.accepts(words) &&
            (!meant || form.literalsMatched(words) > meant->literalsMatched(words)))
            meant = &form;
    // The message may be empty, since wrongWord judges words and not their number or limits.
    if (!meant)
        return LineError::usage(wrongWord(command, words));
    return meant;
}

std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const auto& command : commandTable())
        names.push_back(command.name);
    return names;
}

std::string unknownCommand(const std::string& name) {
    auto near = didYouMean(name, commandNames());
    return "unknown command '" + name + "'; " + (near.empty() ? "" : near + " ") +
           "help lists the commands";
}

std::string wrapText(const std::string& text, std::size_t indent) {
    std::string wrapped;
    for (const auto& line : wrapWords(words(text), indent, indent))
        wrapped += line + "\n";
    return wrapped;
}

std::string commandHelp(const Command& command) {
    std::string text;
    for (const auto& form : command.forms)
        text += "  " + form.text() + "\n";
    return text + wrapText(command.summary, 6);
}

std::vector<CommandGroup> commandGroups() {
    std::vector<CommandGroup> groups = {
        {"the device",
         {"device", "boot", "respring", "crash", "lock", "unlock", "orient", "wait", "notify"}},
        {"SpringBoard", {"activator", "touch", "brightness", "front", "switch"}},
        {"files", {"defaults", "plist", "file"}},
        {"Settings", {"settings", "sheet"}},
        {"the state", {"state", "expect", "trace", "log", "say", "help"}},
    };
    // Collects what the lists above leave out, so a command added to the table alone still shows
    // in help. The check goes one way: a command taken out of the table has to be taken out of its
    // group by hand.
    CommandGroup more{"more", {}};
    for (const auto& name : commandNames())
        if (std::none_of(groups.begin(), groups.end(), [&](const CommandGroup& group) {
                return std::find(group.names.begin(), group.names.end(), name) != group.names.end();
            }))
            more.names.push_back(name);
    if (!more.names.empty())
        groups.push_back(more);
    return groups;
}

std::string commandsHelp() {
    // The column where names begin. Two spaces and the title go before it, so a title has at most
    // 12 characters: the subtraction below is unsigned, and a longer title would wrap it to a huge
    // count. "SpringBoard", with 11, gets one space after it.
    constexpr std::size_t kTitle = 14;
    std::string text = "Commands of a script, one a line (# starts a comment):\n";
    for (const auto& group : commandGroups()) {
        // Wrapped with the full indent so that later lines stand under the names; the first line's
        // 14 spaces are then cut and the title takes their place. A group needs a name in it for
        // there to be an indent to cut.
        const std::string wrapped = wrapText(join(group.names, " "), kTitle);
        text += "  " + group.title + std::string(kTitle - 2 - group.title.size(), ' ') +
                wrapped.substr(kTitle);
    }
    return text;
}

} // namespace sim
