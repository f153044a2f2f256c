
/*
 * Answers requests about Settings out of one screen object that lasts as long as the process.
 * Opening an address makes, keeps or drops the pane, and later requests set, tap or hold what that
 * pane shows. A tap returns only success or an error, so what it brought up is read from the state
 * and closed by a sheet answer. Both of those look for a visible action sheet first and then at
 * what the navigation controller presents, so an answer goes to the sheet the state describes.
 */
#include <host/SettingsRole.h>

#include <host/CommonRequests.h>
#include <host/PaneRows.h>
#include <protocol/DeviceState.h>

#include <script/Suggest.h>

#include <Device/Recorder.h>
#include <Foundation/NSURL.h>
#include <Social/SLComposeViewController.h>
#include <UIKit/UIActionSheet.h>
#include <UIKit/UIActivityViewController.h>
#include <UIKit/UIApplication.h>
#include <UIKit/UIButton.h>
#include <UIKit/UIKitDriver.h>
#include <UIKit/UILongPressGestureRecognizer.h>
#include <UIKit/UIScreen.h>
#include <UIKit/UIWindow.h>
#include <drivers/PreferenceLoader.h>

namespace sim {
namespace {

// What Settings shows: its root list, or one extension pane, under a navigation controller
// that presents the sheets.
struct SettingsScreen {
    Ref<UIWindow> window;
    // One controller serves every pane, so a sheet presented on it is found without asking the
    // pane.
    Ref<UIViewController> navigation = std::make_shared<UIViewController>();
    // Null while the root list is shown; place is "root" then.
    Ref<PSListController> pane;
    int reloadsBefore = 0; // the process's pane reloads when this pane was made
    std::string place = "root";
    // The address last asked for, kept even when it led to no pane.
    std::string url;
};

// Made on first use and handed out by reference, so each request sees what the earlier ones left
// and the handlers need no captures.
SettingsScreen& screen() {
    static SettingsScreen settings;
    return settings;
}

// An empty address goes to the root list without asking the loader, and one that does not resolve
// ends there too.
void open(const std::string& url) {
    auto& settings = screen();
    settings.url = url;
    auto entry = url.empty() ? std::nullopt : platform::PreferenceLoader::shared().resolve(url);
    if (!entry) {
        settings.pane.reset();
        settings.place = "root";
        return;
    }
    // An address that resolves to the label already open keeps the pane as it is: its reload count
    // goes on and viewWillAppear is not sent again.
    if (settings.pane && settings.place == entry->label)
        return;
    settings.pane.reset();
    // Read before the controller is made, so that reloads during its making and first appearance
    // count as the pane's own. With 5 reloads here and 7 at a later state, the state reports 2.
    settings.reloadsBefore = platform::Recorder::shared().reloads();
    settings.pane =
        platform::PreferenceLoader::shared().makeController(*entry, settings.navigation);
    // When no controller comes back, the screen falls back to the root list, so place does not
    // name a pane that is not there.
    settings.place = settings.pane ? entry->label : "root";
    if (settings.pane)
        settings.pane->viewWillAppear(false);
}

// Null covers no pane, no bar item and a custom view that is no UIButton, so callers need a single
// check.
Ref<UIButton> heartButton() {
    auto& pane = screen().pane;
    auto item = pane ? pane->navigationItem()->rightBarButtonItem() : nullptr;
    return item ? std::dynamic_pointer_cast<UIButton>(item->customView()) : nullptr;
}

// Null means no button, while a button without a background image gives an object whose image is
// null. The frame holds width and height only, not the position.
nlohmann::json heartState() {
    auto button = heartButton();
    if (!button)
        return nullptr;
    auto image = button->backgroundImage();
    return {{"frame", {button->frame().size.width, button->frame().size.height}},
            {"image",
             image ? nlohmann::json{image->size().width, image->size().height} : nlohmann::json()}};
}

nlohmann::json rootRows() {
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& entry : platform::PreferenceLoader::shared().entries())
        rows.push_back({{"label", entry.label}, {"cell", "link"}});
    return rows;
}

nlohmann::json settingsState() {
    auto& settings = screen();
    return {{"open", settings.pane != nullptr},
            {"place", settings.place},
            {"url", settings.url},
            {"heart", heartState()},
            {"reloads",
             settings.pane ? platform::Recorder::shared().reloads() - settings.reloadsBefore : 0},
            {"rows", settings.pane ? paneRows(*settings.pane) : rootRows()}};
}

nlohmann::json sheetState() {
    // An action sheet hides any presented controller from the state. Its inWindow needs a
    // superview, so a sheet without one is not counted as in the window even when there is no key
    // window either.
    if (auto sheet = platform::UIKitDriver::visibleSheet())
        return {{"kind", "actionSheet"},
                {"title", sheet->title()},
                {"buttons", sheet->buttonTitles()},
                {"cancelIndex", sheet->cancelButtonIndex()},
                {"inWindow",
                 sheet->superview() &&
                     sheet->superview() == UIApplication::sharedApplication()->keyWindow()}};
    auto presented = screen().navigation->presentedViewController();
    if (auto compose = std::dynamic_pointer_cast<SLComposeViewController>(presented)) {
        nlohmann::json urls = nlohmann::json::array();
        for (const auto& url : compose->urls())
            urls.push_back(url->absoluteString());
        return {{"kind", "compose"},
                {"service", compose->serviceType()},
                {"text", compose->initialText()},
                {"urls", urls}};
    }
    if (auto share = std::dynamic_pointer_cast<UIActivityViewController>(presented)) {
        nlohmann::json items = nlohmann::json::array();
        for (const auto& item : share->activityItems())
            items.push_back(describeItem(item));
        return {{"kind", "activity"}, {"items", items}};
    }
    // Also reached when a controller of another kind is presented; answerSheet can still dismiss
    // that one.
    return nullptr;
}

LineResult<void> answerSheet(const std::optional<std::string>& choice) {
    if (auto sheet = platform::UIKitDriver::visibleSheet()) {
        // With no choice given, the cancel button answers. A choice is matched by exact title, the
        // first one winning among equals, and its position becomes the index: "B" among "A", "B",
        // "C" gives 1.
        long index = sheet->cancelButtonIndex();
        if (choice) {
            auto titles = sheet->buttonTitles();
            auto found = std::find(titles.begin(), titles.end(), *choice);
            if (found == titles.end())
                return LineError::device("the sheet has no button " + *choice);
            index = found - titles.begin();
        }
        sheet->dismissWithClickedButtonIndexAnimated(index, true);
        return {};
    }
    auto presented = screen().navigation->presentedViewController();
    if (auto compose = std::dynamic_pointer_cast<SLComposeViewController>(presented)) {
        if (choice && *choice != "Post" && *choice != "Cancel")
            return LineError::device("the compose sheet has Post and Cancel, not " + *choice);
        // An empty choice never equals "Post", so answering without one cancels.
        compose->finish(choice == "Post" ? SLComposeViewControllerResultDone
                                         : SLComposeViewControllerResultCancelled);
        return {};
    }
    // The share sheet ends here as well. It has no titles to match, so the choice is not looked
    // at.
    if (presented) {
        screen().navigation->dismissModalViewControllerAnimated(true);
        return {};
    }
    return LineError::device("no sheet is shown");
}

// On success the pointer is not null, and callers dereference it unchecked. It carries no
// ownership, so use it within the request that asked for it.
LineResult<PSSpecifier*> paneRow(const std::string& name) {
    auto& pane = screen().pane;
    if (!pane)
        return LineError::device("no pane is open; settings open prefs:root=Halvio%20Pro first");
    auto row = findPaneRow(*pane, name);
    if (!row) {
        auto near = didYouMean(name, paneRowNames(*pane));
        return LineError::device("the pane has no row " + name + (near.empty() ? "" : "; " + near));
    }
    return row;
}

LineResult<void> tap(const std::string& name) {
    // Tested before the rows, so this name reaches the bar button even if a row answers to it.
    if (name == "heart") {
        auto button = heartButton();
        if (!button)
            return LineError::device("the pane has no heart button");
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        return {};
    }
    auto& row = *TRY(paneRow(name));
    if (row.cellType() != PSButtonCell)
        return LineError::device(row.name() + " is no button");
    // The row carries its action as a name, which the target performs with the row as argument. A
    // target that is no list controller is passed over, and the tap still succeeds.
    auto target = std::dynamic_pointer_cast<PSListController>(row.target());
    if (target)
        target->performActionForSpecifier(row.stringProperty("action"), &row);
    return {};
}

LineResult<void> hold(const std::string& name) {
    auto button = name == "heart" ? heartButton() : nullptr;
    if (!button)
        return LineError::device("only the heart button takes a long press");
    // Recognizers of other kinds on the button are passed over.
    for (const auto& recognizer : button->gestureRecognizers())
        if (auto press = std::dynamic_pointer_cast<UILongPressGestureRecognizer>(recognizer))
            platform::UIKitDriver::holdAndLift(*press);
    return {};
}

} // namespace

void addSettingsRequests(HostProtocol& protocol) {
    addCommonRequests(protocol, [] {
        // Held in the shared screen, so the window outlives this function.
        screen().window = UIWindow::initWithFrame(UIScreen::mainScreen()->bounds());
        screen().window->makeKeyAndVisible();
    });
    protocol.on<request::SettingsOpen>([](const request::SettingsOpen& request) {
        // The answer is the place reached: "root" tells the caller that the address opened no
        // pane.
        open(request.url);
        return screen().place;
    });
    protocol.on<request::SettingsSet>(
        [](const request::SettingsSet& request) -> LineResult<request::None> {
            // The row is found and the value checked before anything is stored, so an error leaves
            // the setting alone. A row found also means that the pane is there for the next line.
            auto& row = *TRY(paneRow(request.row));
            screen().pane->setPreferenceValueSpecifier(TRY(valueForRow(row, request.value)), row);
            return request::None{};
        });
    protocol.on<request::SettingsTap>(
        [](const request::SettingsTap& request) -> LineResult<request::None> {
            TRY(tap(request.row));
            return request::None{};
        });
    protocol.on<request::SettingsHold>(
        [](const request::SettingsHold& request) -> LineResult<request::None> {
            TRY(hold(request.row));
            return request::None{};
        });
    protocol.on<request::SheetAnswer>(
        [](const request::SheetAnswer& request) -> LineResult<request::None> {
            TRY(answerSheet(request.choice));
            return request::None{};
        });
    protocol.on<request::State>([](const request::State&) {
        return nlohmann::json{{DeviceState::kSettings, settingsState()},
                              {DeviceState::kSheet, sheetState()}};
    });
}

} // namespace sim
