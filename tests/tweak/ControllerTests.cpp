#include "springboard/DeviceFixture.h"

#include <Device/FileLayer.h>
#include <Foundation/NSNumber.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <filesystem>

namespace {

constexpr const char* kSwitchOn = "com.tovalde.halviopro-switchOn";
constexpr const char* kSwitchOff = "com.tovalde.halviopro-switchOff";
constexpr const char* kSettingsName = "com.tovalde.halviopro.plist";

// Counts the writes that replace the settings file: every write of the preferences system is a
// rename over it, which the kernel reports at once.
class SettingsWrites {
  public:
    SettingsWrites() {
        auto folder = platform::FileLayer::hostPath("/var/mobile/Library/Preferences");
        std::filesystem::create_directories(*folder);
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(fd_, folder->c_str(), IN_MOVED_TO | IN_CREATE);
    }
    ~SettingsWrites() { ::close(fd_); }
    SettingsWrites(const SettingsWrites&) = delete;
    SettingsWrites& operator=(const SettingsWrites&) = delete;

    // The writes since the last call.
    int take() {
        int writes = 0;
        alignas(inotify_event) std::array<char, 4096> buffer;
        for (ssize_t length; (length = ::read(fd_, buffer.data(), buffer.size())) > 0;) {
            for (char* at = buffer.data(); at < buffer.data() + length;) {
                auto* event = reinterpret_cast<inotify_event*>(at);
                if (event->len && std::string(event->name) == kSettingsName)
                    ++writes;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return writes;
    }

  private:
    int fd_ = -1;
};

} // namespace

class ControllerTest : public SpringBoardTest {
  protected:
    // The watch needs the device root, which the base fixture makes.
    void SetUp() override {
        SpringBoardTest::SetUp();
        watch.emplace();
    }
    // The file as a user would leave it, in XML, so that any write of the preferences system
    // (binary) shows.
    void fileHoldsEnabled(bool enabled) {
        writeSettingsFile(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                      "<plist version=\"1.0\"><dict><key>enabled</key><") +
                          (enabled ? "true" : "false") + "/></dict></plist>\n");
    }
    std::optional<bool> enabledInFile() const {
        auto file = settingsFile();
        auto value = file ? file->objectForKey("enabled") : nullptr;
        return value ? std::optional(value->boolValue()) : std::nullopt;
    }
    void boot() {
        SpringBoardTest::boot();
        writes().take();
    }
    SettingsWrites& writes() { return *watch; }

    std::optional<SettingsWrites> watch;
};

// Only the three names make the controller: names one slip away from them, the domain's and
// the pane's own local name reach no callback of the tweak.
TEST_F(ControllerTest, StartUpWritesNothingSinceNoControllerExistsYet) {
    boot();
    EXPECT_EQ(writes().take(), 0);
    EXPECT_FALSE(settingsFile());
    for (const char* nearMiss :
         {"com.tovalde.halviopro", "com.tovalde.halviopro.switchOn",
          "com.tovalde.halviopro.switchOff", "com.tovalde.halviopro-preferencechanged",
          "com.tovalde.halviopro-switchon", "reloadPrefs"}) {
        postNotification(nearMiss);
        EXPECT_EQ(writes().take(), 0) << nearMiss;
    }
    EXPECT_FALSE(settingsFile());
}

struct FirstNotificationCase {
    const char* name;
    std::optional<bool> inFile;
    const char* notification;
    int writes;
    bool enabledAfter;
    friend void PrintTo(const FirstNotificationCase& c, std::ostream* out) { *out << c.name; }
};

class FirstNotificationTest : public ControllerTest,
                              public ::testing::WithParamInterface<FirstNotificationCase> {};

// The first notification creates the controller, which writes the file's "enabled" (true when
// absent) at once; the notification itself then writes only a change.
TEST_P(FirstNotificationTest, CreationWritesTheStoredStateThenTheNotificationWritesAChange) {
    const auto& c = GetParam();
    if (c.inFile)
        fileHoldsEnabled(*c.inFile);
    boot();
    postNotification(c.notification);
    EXPECT_EQ(writes().take(), c.writes);
    EXPECT_EQ(enabledInFile(), c.enabledAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, FirstNotificationTest,
    ::testing::Values(FirstNotificationCase{"SwitchOnWithEnabledTrue", true, kSwitchOn, 1, true},
                      FirstNotificationCase{"SwitchOnWithNoFile", std::nullopt, kSwitchOn, 1, true},
                      FirstNotificationCase{"SwitchOnWithEnabledFalse", false, kSwitchOn, 2, true},
                      FirstNotificationCase{"SwitchOffWithEnabledTrue", true, kSwitchOff, 2, false},
                      FirstNotificationCase{"SwitchOffWithEnabledFalse", false, kSwitchOff, 1,
                                            false},
                      FirstNotificationCase{"PreferenceChangedWithNoFile", std::nullopt,
                                            SpringBoardTest::kPreferenceChanged, 1, true},
                      FirstNotificationCase{"PreferenceChangedWithEnabledFalse", false,
                                            SpringBoardTest::kPreferenceChanged, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What changes the settings after the controller was made: "enabled" false written by hand,
// as the pane's change or a second switch off leaves it, or another key through the domain.
enum class SettingsEdit { enabledFalseByHand, dismissTimeThroughDomain };

struct QuietNotificationCase {
    const char* name;
    const char* first; // makes the controller
    int firstWrites;
    SettingsEdit edit;
    const char* quiet; // finds the state it would write already taken, and writes nothing
    // A notification after it, with the writes it makes, when it must still write a change.
    const char* after;
    int afterWrites;
    friend void PrintTo(const QuietNotificationCase& c, std::ostream* out) { *out << c.name; }
};

class QuietNotificationTest : public ControllerTest,
                              public ::testing::WithParamInterface<QuietNotificationCase> {};

// A notification whose state the controller already holds writes nothing, and leaves the
// file's bytes as they were; a change made in the pane is taken in without being written back,
// and the switch's next change is written because it differs from what was taken in.
TEST_P(QuietNotificationTest, ANotificationOfTheStateAlreadyTakenWritesNothing) {
    const auto& c = GetParam();
    boot();
    postNotification(c.first);
    EXPECT_EQ(writes().take(), c.firstWrites);
    if (c.edit == SettingsEdit::enabledFalseByHand)
        fileHoldsEnabled(false);
    else
        setSetting("dismissTime", real(2.0));
    writes().take();
    const auto before = platform::FileLayer::readFile(kSettingsFile);
    postNotification(c.quiet);
    EXPECT_EQ(writes().take(), 0);
    EXPECT_EQ(platform::FileLayer::readFile(kSettingsFile), before);
    if (!c.after)
        return;
    postNotification(c.after);
    EXPECT_EQ(writes().take(), c.afterWrites);
    EXPECT_EQ(enabledInFile(), true);
}

INSTANTIATE_TEST_SUITE_P(
    Notifications, QuietNotificationTest,
    ::testing::Values(QuietNotificationCase{"ASecondSwitchOff", kSwitchOff, 2,
                                            SettingsEdit::enabledFalseByHand, kSwitchOff, nullptr,
                                            0},
                      QuietNotificationCase{"ThePanesChangeThenASwitchOn", kSwitchOn, 1,
                                            SettingsEdit::enabledFalseByHand,
                                            SpringBoardTest::kPreferenceChanged, kSwitchOn, 1},
                      QuietNotificationCase{"APreferenceChangeWithEnabledUnchanged", kSwitchOn, 1,
                                            SettingsEdit::dismissTimeThroughDomain,
                                            SpringBoardTest::kPreferenceChanged, nullptr, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// "enabled" removed from the domain reads as false through the suite: taken in, never written.
TEST_F(ControllerTest, EnabledRemovedFromTheDomainIsTakenInAsOffWithoutAWrite) {
    boot();
    postNotification(kSwitchOn);
    removeSetting("enabled");
    writes().take();
    postNotification(kPreferenceChanged);
    EXPECT_EQ(writes().take(), 0);
    EXPECT_EQ(enabledInFile(), std::nullopt);
    postNotification(kSwitchOff);
    EXPECT_EQ(writes().take(), 0) << "the controller already holds off";
    postNotification(kSwitchOn);
    EXPECT_EQ(enabledInFile(), true);
}

// The listeners read "enabled" from the file, so the controller's write is what turns them off.
TEST_F(ControllerTest, TheSwitchOffWriteStopsTheListenersAndTheSwitchOnRestartsThem) {
    boot();
    postNotification(kSwitchOff);
    EXPECT_EQ(send(kWindow), false);
    postNotification(kSwitchOn);
    EXPECT_EQ(send(kWindow), true);
}
