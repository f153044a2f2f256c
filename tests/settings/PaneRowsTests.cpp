/*
 * Checks the pane's rows against the specifier list they are built from, what each setting reads,
 * shows and stores, and which notifications make an open pane draw itself again. A test puts the
 * profile, the stored preferences or the list file in the state it needs, calls openPane(), and
 * then compares what the pane reads, what the drawn cell shows and what the settings file holds.
 * These three can differ, because a cell keeps what it read until it is redrawn. Values are mostly
 * compared as text through describe(), which keeps a boolean apart from a number.
 */
#include "settings/SettingsFixture.h"

#include <CoreFoundation/CFPreferences.h>
#include <Device/DarwinNotifications.h>
#include <Device/FileLayer.h>
#include <Foundation/FoundationDriver.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>

#include <ostream>

namespace {

// Built from a compile-time constant, so it depends on no initialization order between source
// files.
const std::string kSpecifierList = std::string(SettingsTest::kBundle) + "/HalvioPro2.plist";

// Reads the list from disk at each call, so the result follows a test that removes or replaces the
// file. A missing file or one without an "items" array gives an empty list.
std::vector<std::string> labelsInSpecifierList() {
    std::vector<std::string> labels;
    auto list = NSDictionary::dictionaryWithContentsOfFile(kSpecifierList);
    auto items = list ? objc_cast<NSArray>(list->objectForKey("items")) : nullptr;
    if (items)
        for (const auto& item : items->objects()) {
            auto entry = objc_cast<NSDictionary>(item);
            auto label = entry ? objc_cast<NSString>(entry->objectForKey("label")) : nullptr;
            // An item without a label still adds an empty string, so the result keeps one entry
            // per item and can be compared with the rows by number as well as by order.
            labels.push_back(label ? label->UTF8String() : "");
        }
    return labels;
}

std::vector<std::string> names(const std::vector<Ref<PSSpecifier>>& rows) {
    std::vector<std::string> list;
    for (const auto& row : rows)
        list.push_back(row->name());
    return list;
}

// An absent property and an empty array both come back as an empty list; a test that must tell
// them apart has to ask propertyForKey() itself.
std::vector<id> listOf(const PSSpecifier& row, const char* key) {
    auto list = objc_cast<NSArray>(row.propertyForKey(key));
    return list ? list->objects() : std::vector<id>{};
}

// Puts the kind of a value into its text, so that equal numbers of different kinds do not match: a
// boolean 1 is "true", an integer 1 is "integer 1" and a real 1 is "real 1.000000". Reals carry
// six decimals, so smaller differences do not show.
std::string describe(const id& value) {
    if (!value)
        return "nothing";
    if (auto text = objc_cast<NSString>(value))
        return text->UTF8String();
    auto number = objc_cast<NSNumber>(value);
    // Any other object is described by its class alone, so two different arrays would compare
    // equal here.
    if (!number)
        return value->className();
    switch (number->kind()) {
    case NSNumber::Kind::Boolean:
        return number->boolValue() ? "true" : "false";
    case NSNumber::Kind::Real:
        return "real " + std::to_string(number->doubleValue());
    default:
        return "integer " + std::to_string(number->longLongValue());
    }
}

} // namespace

TEST_F(SettingsTest, TheRowsKeepTheNumberAndOrderOfTheSpecifierList) {
    ASSERT_TRUE(openPane());
    auto expected = labelsInSpecifierList();
    // Without this, an unreadable list and a pane without rows would agree with each other and the
    // test would pass.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(names(rows()), expected);
}

TEST_F(SettingsTest, AskingForTheRowsAgainReturnsTheSameListWithoutLoadingIt) {
    ASSERT_TRUE(openPane());
    auto first = pane->specifiers();
    // Gone from the bundle after the first load, the list could not be loaded a second time.
    ASSERT_TRUE(platform::FileLayer::removeFile(kSpecifierList));
    auto second = pane->specifiers();
    // Compares the two references, not their contents: the second call has to return the very same
    // list object.
    EXPECT_EQ(first, second);
    EXPECT_FALSE(second->objects().empty());
}

// The pane has to answer with an empty list rather than null, and keep that list: the last check
// wants the same object from the next call.
TEST_F(SettingsTest, AMissingSpecifierListLeavesThePaneEmpty) {
    ASSERT_TRUE(platform::FileLayer::removeFile(kSpecifierList));
    ASSERT_TRUE(openPane());
    auto list = pane->specifiers();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->count(), 0u);
    EXPECT_EQ(pane->specifiers(), list);
}

// One setting and what its row should be. Both values are doubles whatever the kind, and number()
// turns them into the right object, so 1 stands for true in a Boolean row. PrintTo makes
// googletest name the key in its messages.
struct SettingRow {
    const char* key;
    PSCellType cell;
    NSNumber::Kind kind;
    double byDefault;
    double edited; // a value the row can take, other than its default
    friend void PrintTo(const SettingRow& row, std::ostream* out) { *out << row.key; }
};

class SettingRowTest : public SettingsTest, public ::testing::WithParamInterface<SettingRow> {
  protected:
    // Boxes a value in the kind of the current setting, since describe() would tell an integer 0
    // from false. The cast drops any fraction, so an Integer row needs whole numbers in its table
    // entry.
    Ref<NSObject> number(double value) const {
        switch (GetParam().kind) {
        case NSNumber::Kind::Boolean:
            return boolean(value != 0);
        case NSNumber::Kind::Real:
            return real(value);
        default:
            return integer(static_cast<int64_t>(value));
        }
    }
};

// Follows one setting from its default to an edited value. At both stages it compares what the
// pane reads with what the cell shows, and after the edit also what was stored and what was
// posted.
TEST_P(SettingRowTest, TheRowShowsTheKeysDefaultAndWritesItInTheDomain) {
    const auto& setting = GetParam();
    ASSERT_TRUE(openPane());
    auto found = row(setting.key);
    ASSERT_TRUE(found) << "no row edits " << setting.key;
    EXPECT_EQ(found->cellType(), setting.cell);
    EXPECT_EQ(found->stringProperty("defaults"), kDomain);
    auto byDefault = objc_cast<NSNumber>(found->propertyForKey("default"));
    ASSERT_TRUE(byDefault);
    // The numeric comparison that follows cannot tell true from 1, so the kind is checked
    // separately.
    EXPECT_EQ(byDefault->kind(), setting.kind) << describe(byDefault);
    EXPECT_DOUBLE_EQ(byDefault->doubleValue(), setting.byDefault);
    EXPECT_EQ(describe(pane->readPreferenceValue(*found)), describe(number(setting.byDefault)))
        << "with no settings file the row reads the default";
    EXPECT_EQ(describe(shownValue(setting.key)), describe(number(setting.byDefault)));

    // Recording starts only now, so that posts made while the pane opened do not count towards the
    // single one expected below.
    recordPosts();
    pane->setPreferenceValueSpecifier(number(setting.edited), *found);
    // Asks the preferences directly, with the exact domain, user and host, so a value the pane had
    // merely remembered or stored elsewhere would not pass.
    EXPECT_EQ(describe(CFPreferencesCopyValue(setting.key, kDomain, kCFPreferencesCurrentUser,
                                              kCFPreferencesAnyHost)),
              describe(number(setting.edited)));
    EXPECT_EQ(describe(pane->readPreferenceValue(*found)), describe(number(setting.edited)));
    EXPECT_EQ(describe(shownValue(setting.key)), describe(number(setting.edited)))
        << "the row shows what the user set";
    // Stops the test here when nothing was posted, since the next lines index into posts.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].name, kPreferenceChanged);
    // The tweak reloads on the post, so the file must already hold the change.
    ASSERT_TRUE(posts[0].file);
    EXPECT_EQ(describe(posts[0].file->objectForKey(setting.key)), describe(number(setting.edited)));
}

// The key doubles as the test's name, so it must be unique and made of letters, digits or
// underscores. As an example, dismissTime has to read "real 5.000000" at first and "real
// 12.500000" once edited.
INSTANTIATE_TEST_SUITE_P(
    EveryKey, SettingRowTest,
    ::testing::Values(SettingRow{"enabled", PSSwitchCell, NSNumber::Kind::Boolean, 1, 0},
                      SettingRow{"autoDismiss", PSSwitchCell, NSNumber::Kind::Boolean, 1, 0},
                      SettingRow{"dismissTime", PSSliderCell, NSNumber::Kind::Real, 5.0, 12.5},
                      SettingRow{"alertStyle", PSLinkListCell, NSNumber::Kind::Integer, 0, 2},
                      SettingRow{"setAlpha", PSSliderCell, NSNumber::Kind::Real, 0.1, 0.4},
                      SettingRow{"landscape", PSSwitchCell, NSNumber::Kind::Boolean, 1, 0},
                      SettingRow{"lumaStep", PSSwitchCell, NSNumber::Kind::Boolean, 0, 1},
                      SettingRow{"Increment", PSSliderCell, NSNumber::Kind::Real, 0.05, 0.2},
                      SettingRow{"forceMode", PSSwitchCell, NSNumber::Kind::Boolean, 0, 1}),
    [](const auto& info) { return std::string(info.param.key); });

// Tells a stored false from a key that is not stored: code that took false for "not set" would
// fall back to the default and show true.
TEST_F(SettingsTest, AStoredFalseShowsAsFalseWhereTheDefaultIsTrue) {
    CFPreferencesSetValue("enabled", boolean(false), kDomain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    ASSERT_TRUE(openPane());
    EXPECT_EQ(describe(shownValue("enabled")), "false");
}

TEST_F(SettingsTest, TheApplicationListStoresOneKeyPerApplication) {
    // Set before openPane(), which is where the profile is applied to the device.
    profile.apps = {"com.apple.mobilesafari", "com.example.notes"};
    ASSERT_TRUE(openPane());
    auto link = row("Disabled Applications");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->cellType(), PSLinkCell);
    const auto& applications = link->childSpecifiers();
    // The child rows are labelled with the application identifiers themselves, in the order of the
    // profile; the loop relies on that order to pair row i with application i.
    EXPECT_EQ(names(applications), profile.apps);
    for (std::size_t i = 0; i < applications.size(); ++i) {
        const auto& application = *applications[i];
        // For i = 1 this gives "HVDisable-com.example.notes", the key looked up in the file below.
        const std::string key = "HVDisable-" + profile.apps[i];
        EXPECT_EQ(application.cellType(), PSSwitchCell);
        EXPECT_EQ(application.stringProperty("key"), key);
        // With nothing stored yet the row must read false, not "nothing".
        EXPECT_EQ(describe(pane->readPreferenceValue(application)), "false") << key;
    }

    recordPosts();
    pane->setPreferenceValueSpecifier(boolean(true), *applications[1]);
    auto file = settingsFile();
    ASSERT_TRUE(file);
    // Only the row that was set may reach the file; the defaults of the other rows are not written
    // along with it.
    EXPECT_EQ(file->count(), 1u);
    EXPECT_EQ(describe(file->objectForKey("HVDisable-com.example.notes")), "true");
    pane->setPreferenceValueSpecifier(boolean(false), *applications[1]);
    // Switching back stores false under the key instead of removing it. The file is read anew
    // because the dictionary above was loaded before this change.
    EXPECT_EQ(describe(settingsFile()->objectForKey("HVDisable-com.example.notes")), "false");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].name, kPreferenceChanged);
    EXPECT_EQ(posts[1].name, kPreferenceChanged);
}

// The link row itself must still be there; only its children are missing.
TEST_F(SettingsTest, WithNoApplicationsInstalledTheListIsEmpty) {
    ASSERT_TRUE(openPane());
    auto link = row("Disabled Applications");
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->childSpecifiers().empty());
}

struct Release {
    const char* name;
    double cfVersion;
    // Covers more than the heart button: true also means that the notice row has its lists of
    // titles and values, false that it has neither.
    bool heart;
    friend void PrintTo(const Release& release, std::ostream* out) { *out << release.name; }
};

class ReleaseTest : public SettingsTest, public ::testing::WithParamInterface<Release> {
  protected:
    void expectTheReleasesHeartAndChoices();
};

// Checked as the pane opens and again once the switch has made it rebuild its rows.
TEST_P(ReleaseTest, TheHeartAndTheNoticeChoicesGoFromIOS11On) {
    profile.cfVersion = GetParam().cfVersion;
    ASSERT_TRUE(openPane());
    {
        // The braces end this trace before the second check, so a failure after the redraw is not
        // labelled "opened" as well.
        SCOPED_TRACE("opened");
        expectTheReleasesHeartAndChoices();
    }
    // Holding the old row keeps it alive, so a new row cannot be given its address and pass for
    // the same one.
    auto before = row("Notification Mode");
    platform::DarwinNotifications::post(kSwitchOff);
    // Runs the main loop until it is idle, so that work the post left there is done before the
    // rows are compared.
    settle();
    ASSERT_NE(row("Notification Mode"), before) << "the redraw builds the rows afresh";
    SCOPED_TRACE("redrawn by the switch");
    expectTheReleasesHeartAndChoices();
}

// Expects either both the button and the choice lists or none of them, by the parameter's heart
// flag. A failed ASSERT in here leaves only this function, and the calling test goes on.
void ReleaseTest::expectTheReleasesHeartAndChoices() {
    auto mode = row("Notification Mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(mode->stringProperty("key"), "alertStyle");
    auto titles = listOf(*mode, "validTitles");
    auto values = listOf(*mode, "validValues");
    auto button = heartButton();
    if (!GetParam().heart) {
        EXPECT_TRUE(titles.empty());
        EXPECT_TRUE(values.empty());
        // Looks at the bar item directly, because heartButton() is also null for an item whose
        // view is not a button.
        EXPECT_FALSE(pane->navigationItem()->rightBarButtonItem());
        return;
    }
    std::vector<std::string> shownTitles, storedValues;
    for (const auto& title : titles)
        shownTitles.push_back(describe(title));
    for (const auto& value : values)
        storedValues.push_back(describe(value));
    EXPECT_EQ(shownTitles, (std::vector<std::string>{"None", "Banner", "Alert"}));
    // Titles and values pair up by position: "Alert" is the third title, so choosing it stores the
    // integer 2.
    EXPECT_EQ(storedValues, (std::vector<std::string>{"integer 0", "integer 1", "integer 2"}));
    ASSERT_TRUE(button);
    EXPECT_EQ(button->buttonType(), UIButtonTypeCustom);
    EXPECT_EQ(button->frame().size.width, 41);
    EXPECT_EQ(button->frame().size.height, 40);
    EXPECT_EQ(button->frame().origin.x, 0);
    EXPECT_EQ(button->frame().origin.y, 0);
    auto image = button->backgroundImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path(), std::string(kBundle) + "/Heart.png");
    // The image has the size of the button, so as a background it is shown without stretching.
    EXPECT_EQ(image->size().width, 41);
    EXPECT_EQ(image->size().height, 40);
}

// 1442.99 and 1443.0 stand on either side of the limit, so a comparison that is off at the
// boundary fails one of them. The names use underscores because googletest allows no dots in them.
INSTANTIATE_TEST_SUITE_P(Releases, ReleaseTest,
                         ::testing::Values(Release{"iOS_9_3", 1280.30, true},
                                           Release{"iOS_10_3", 1349.56, true},
                                           Release{"justBelowIOS11", 1442.99, true},
                                           Release{"iOS_11_0", 1443.0, false},
                                           Release{"iOS_12_0", 1556.0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Without its choice lists the row must still be a link list cell and read the integer default of
// its key.
TEST_F(SettingsTest, OnIOS11TheNoticeRowStillStoresItsKey) {
    profile.cfVersion = 1443.0;
    ASSERT_TRUE(openPane());
    auto mode = row("Notification Mode");
    ASSERT_TRUE(mode);
    EXPECT_EQ(describe(pane->readPreferenceValue(*mode)), "integer 0");
    EXPECT_EQ(mode->cellType(), PSLinkListCell);
}

struct Notice {
    const char* name;
    // Whether the open pane is expected to draw itself again when this notification is posted.
    bool reloads;
    friend void PrintTo(const Notice& notice, std::ostream* out) { *out << notice.name; }
};

class NoticeTest : public SettingsTest, public ::testing::WithParamInterface<Notice> {};

// The open pane shows what it read when drawn; only a redraw shows a change made elsewhere.
TEST_P(NoticeTest, OnlyTheSwitchNotificationsRedrawTheOpenPane) {
    ASSERT_TRUE(openPane());
    // What the switch does when set off: the file first, then its notification; and a notice
    // style that another program stored meanwhile.
    CFPreferencesSetValue("enabled", boolean(false), kDomain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    CFPreferencesSetValue("alertStyle", integer(2), kDomain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    platform::DarwinNotifications::post(GetParam().name);
    settle();
    const bool redrawn = GetParam().reloads;
    // The cell was drawn with the default true and the store now holds false, so the text shows
    // whether the row was read again.
    EXPECT_EQ(describe(shownValue("enabled")), redrawn ? "false" : "true");
    // A redraw has to refresh every row, not just the one the switch changed: this one goes from 0
    // to 2.
    EXPECT_EQ(describe(shownValue("Notification Mode")), redrawn ? "integer 2" : "integer 0");
    // Holds in both cases: a redraw may neither drop rows nor add them a second time.
    EXPECT_EQ(names(rows()), labelsInSpecifierList());
}

INSTANTIATE_TEST_SUITE_P(Notifications, NoticeTest,
                         ::testing::Values(Notice{SettingsTest::kSwitchOn, true},
                                           Notice{SettingsTest::kSwitchOff, true},
                                           Notice{SettingsTest::kPreferenceChanged, false}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             // Cuts the name after its last dot or hyphen, as googletest accepts
                             // neither: "com.tovalde.halviopro-switchOn" becomes "switchOn". With
                             // neither in the name, npos + 1 wraps to 0 and the whole name is
                             // kept.
                             return name.substr(name.find_last_of(".-") + 1);
                         });

TEST_F(SettingsTest, TheSwitchNotificationsAreObservedFromTheStart) {
    ASSERT_TRUE(openPane());
    EXPECT_EQ(platform::DarwinNotifications::observerCount(kSwitchOn), 1u);
    EXPECT_EQ(platform::DarwinNotifications::observerCount(kSwitchOff), 1u);
    // Nothing here listens for the notification that the pane's own edits post, so an edit does
    // not set off a redraw through it.
    EXPECT_EQ(platform::DarwinNotifications::observerCount(kPreferenceChanged), 0u);
    EXPECT_EQ(platform::FoundationDriver::observerCount(*NSNotificationCenter::defaultCenter(),
                                                        "reloadPrefs"),
              1u);
}

TEST_F(SettingsTest, ADestroyedPaneStopsObservingAndALaterSwitchPostIsHarmless) {
    ASSERT_TRUE(openPane());
    // A weak pointer watches the pane without keeping it alive. The window and the parent
    // controller still exist at the check, so a strong reference held by either would show.
    std::weak_ptr<PSListController> gone = pane;
    pane.reset();
    ASSERT_TRUE(gone.expired()) << "nothing but Settings may keep the pane";
    EXPECT_EQ(platform::FoundationDriver::observerCount(*NSNotificationCenter::defaultCenter(),
                                                        "reloadPrefs"),
              0u);
    // The Darwin observer outlives the pane and still posts "reloadPrefs", which must reach no
    // pane that is gone.
    int heard = 0;
    id observer = NSNotificationCenter::defaultCenter()->addObserverForNameObjectQueueUsingBlock(
        "reloadPrefs", nullptr, nullptr, [&heard](const Ref<NSNotification>&) { ++heard; });
    platform::DarwinNotifications::post(kSwitchOff);
    settle();
    // Proves that the post really travelled as far as "reloadPrefs"; without it the test would
    // also pass if nothing had been delivered.
    EXPECT_EQ(heard, 1);
    // The block refers to the local counter, so it must be removed before the test returns.
    NSNotificationCenter::defaultCenter()->removeObserver(observer);
}

TEST_F(SettingsTest, APaneOpenedAgainIsRedrawnByTheSwitch) {
    ASSERT_TRUE(openPane());
    pane.reset();
    ASSERT_TRUE(openPane());
    // One after two openings: the observer of the first pane went away with it.
    EXPECT_EQ(platform::FoundationDriver::observerCount(*NSNotificationCenter::defaultCenter(),
                                                        "reloadPrefs"),
              1u);
    CFPreferencesSetValue("enabled", boolean(false), kDomain, kCFPreferencesCurrentUser,
                          kCFPreferencesAnyHost);
    platform::DarwinNotifications::post(kSwitchOff);
    settle();
    // Every opening adds the Darwin observers again and none is ever removed, so a pane opened
    // later may redraw more than once; what matters is that the live pane shows the change.
    EXPECT_EQ(describe(shownValue("enabled")), "false");
}

TEST_F(SettingsTest, OnIOS11ANoticeRowWithoutChoiceListsIsLeftAsItIs) {
    profile.cfVersion = 1443.0;
    // Replaces the list before the pane opens, with a single notice row that has no titles or
    // values to take away. Its label differs from its identifier, so row() finds it below by the
    // identifier.
    ASSERT_TRUE(platform::FileLayer::writeFileAtomically(
        kSpecifierList,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>items</key><array><dict><key>cell</key><string>PSLinkListCell</string>"
        "<key>id</key><string>Notification Mode</string><key>label</key><string>Notice</string>"
        "<key>key</key><string>alertStyle</string><key>defaults</key>"
        "<string>com.tovalde.halviopro</string></dict></array></dict></plist>\n"));
    ASSERT_TRUE(openPane());
    ASSERT_EQ(rows().size(), 1u);
    auto mode = row("Notification Mode");
    ASSERT_TRUE(mode);
    // Asked for directly, since listOf() would give an empty list for an absent property and for
    // an emptied one alike.
    EXPECT_FALSE(mode->propertyForKey("validTitles"));
    EXPECT_FALSE(mode->propertyForKey("validValues"));
    EXPECT_EQ(mode->name(), "Notice");
}
