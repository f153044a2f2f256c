/*
 * Exercises the run loop and what is built on it or beside it: Darwin and in-process
 * notifications, preferences stored as files, and the class runtime with method hooks. Each
 * fixture derives from one that sets up a device root and a profile, so files land under that
 * root. Notification tests share a pattern: observe, post, check that nothing has arrived, then
 * drain the main run loop and look at what was recorded. Darwin deliveries and hook calls are
 * recorded in globals, as their callbacks are plain functions, and the fixtures reset them between
 * tests.
 */
#include "support/DeviceRoot.h"
#include <CoreFoundation/CFNotificationCenter.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/RunLoop.h>
#include <Device/DarwinNotifications.h>
#include <Device/Device.h>
#include <Device/FileLayer.h>
#include <Foundation/NSNotificationCenter.h>
#include <Foundation/NSNumber.h>
#include <Foundation/NSString.h>
#include <Foundation/NSUserDefaults.h>
#include <Foundation/PropertyList.h>
#include <Substrate/substrate.h>
#include <runtime/objc.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

namespace {

namespace fs = std::filesystem;
using platform::RunLoop;

constexpr const char* kDomain = "com.example.tests";
constexpr const char* kDomainFile = "/var/mobile/Library/Preferences/com.example.tests.plist";

// A fresh device root for each test, configured as a host configures its process.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device.makeFolder("/var/mobile/Library/Preferences").configure(profile);
    }

    platform::DeviceProfile profile;
    support::DeviceRoot device{"halvio-root"};
    // Initialized from device, so it has to stay declared after it: members are built in the order
    // of their declaration.
    const fs::path root = device.path();
};

// ---- RunLoop ----

using RunLoopTest = PlatformTest;

TEST_F(RunLoopTest, PerformedWorkNeverRunsInsideTheCaller) {
    RunLoop loop;
    std::vector<std::string> log;
    loop.perform([&] {
        log.push_back("outer begins");
        // Queued while the outer work is still running, so it waits its turn and logs after "outer
        // ends". Run in place, it would log between the two.
        loop.perform([&] { log.push_back("inner"); });
        log.push_back("outer ends");
    });
    EXPECT_TRUE(log.empty());
    loop.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"outer begins", "outer ends", "inner"}));
}

TEST_F(RunLoopTest, TimersFireInDueOrderWithTheClockAtTheirMoment) {
    RunLoop loop;
    std::vector<std::pair<std::string, double>> fired;
    auto timer = [&](const char* name) {
        // The name is copied because the parameter is gone when the timer fires. The log and the
        // loop are held by reference and outlive the call to advanceTo.
        return [&fired, &loop, name] { fired.emplace_back(name, loop.now()); };
    };
    loop.addTimer(3, false, timer("third"));
    loop.addTimer(1, false, timer("first"));
    loop.addTimer(2, false, timer("second, added first"));
    loop.addTimer(2, false, timer("second, added next"));
    // Stops between two due times: the timers at 1 and 2 fire, each seeing its own due time as
    // now, and the one at 3 stays pending. The two due at 2 fire in the order they were added.
    // Afterwards the clock stands at 2.5, not at the last firing.
    loop.advanceTo(2.5);
    EXPECT_EQ(fired, (std::vector<std::pair<std::string, double>>{
                         {"first", 1}, {"second, added first", 2}, {"second, added next", 2}}));
    EXPECT_EQ(loop.now(), 2.5);
    EXPECT_EQ(loop.nextTimerDue(), 3);
}

TEST_F(RunLoopTest, AOneShotTimerFiresOnceAndARepeatingOneAtEveryInterval) {
    RunLoop loop;
    std::vector<double> once, repeating;
    loop.addTimer(1, false, [&] { once.push_back(loop.now()); });
    loop.addTimer(2, true, [&] { repeating.push_back(loop.now()); });
    // The repeating timer fires at 2, 4 and 6; its next moment, 8, lies beyond 7, so it is the one
    // timer still pending. The one-shot is gone after firing at 1.
    loop.advanceTo(7);
    EXPECT_EQ(once, std::vector<double>{1});
    EXPECT_EQ(repeating, (std::vector<double>{2, 4, 6}));
    EXPECT_EQ(loop.pendingTimers(), 1u);
    EXPECT_EQ(loop.nextTimerDue(), 8);
}

TEST_F(RunLoopTest, ATimerArmedByATimerFiresWithinTheSameAdvance) {
    RunLoop loop;
    std::vector<double> fired;
    // The inner interval counts from the clock at the moment the outer timer fires, so it is due
    // at 1 + 1 = 2. That lies before 5, so the advance already under way has to pick it up.
    loop.addTimer(1, false, [&] { loop.addTimer(1, false, [&] { fired.push_back(loop.now()); }); });
    loop.advanceTo(5);
    EXPECT_EQ(fired, std::vector<double>{2});
}

TEST_F(RunLoopTest, ACancelledTimerNeverFiresEvenFromInsideItsOwnAction) {
    RunLoop loop;
    int cancelled = 0, selfCancelled = 0;
    auto timer = loop.addTimer(1, false, [&] { ++cancelled; });
    loop.cancelTimer(timer);
    // Declared ahead of addTimer because the action needs the ID that addTimer returns. The action
    // captures it by reference and runs only during advanceTo, when the ID has been assigned.
    RunLoop::TimerID repeating = 0;
    repeating = loop.addTimer(1, true, [&] {
        ++selfCancelled;
        loop.cancelTimer(repeating);
    });
    loop.advanceTo(10);
    EXPECT_EQ(cancelled, 0);
    // Over ten seconds the repeat would have fired ten times; cancelling itself in the first
    // firing has to stop it from being armed again.
    EXPECT_EQ(selfCancelled, 1);
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST_F(RunLoopTest, AZeroIntervalRepeatingTimerMovesTheClockOnAtEveryFiring) {
    RunLoop loop;
    std::vector<double> fired;
    loop.addTimer(0, true, [&] { fired.push_back(loop.now()); });
    loop.runUntilIdle(); // returns: a repeat is never due at the moment it was fired
    loop.advanceTo(0.01);
    // Without this check the loop below would pass on an empty or single-entry list, having
    // compared nothing.
    ASSERT_GT(fired.size(), 1u);
    for (std::size_t i = 1; i < fired.size(); ++i)
        ASSERT_GT(fired[i], fired[i - 1]) << "firing " << i;
    EXPECT_EQ(loop.now(), 0.01);
}

TEST_F(RunLoopTest, ANaNOrNegativeIntervalFiresAtOnceWithoutTurningTheClockBack) {
    RunLoop loop;
    loop.advanceTo(5);
    std::vector<double> fired;
    // A NaN compares false with every number, so left as a due time it would break the ordering of
    // timers. It is expected to act like no delay, as is -3, which would otherwise be due at 2,
    // before the present 5.
    loop.addTimer(std::numeric_limits<double>::quiet_NaN(), false,
                  [&] { fired.push_back(loop.now()); });
    loop.addTimer(-3, false, [&] { fired.push_back(loop.now()); });
    loop.runUntilIdle();
    EXPECT_EQ(fired, (std::vector<double>{5, 5}));
    loop.advanceTo(1);
    EXPECT_EQ(loop.now(), 5) << "the clock never runs backwards";
}

// ---- Darwin notifications ----

struct Delivery {
    // The observer and object pointers are kept for comparison only and are not followed. The name
    // is stored as a string of its own, so it can be read after the callback has returned.
    const void* observer;
    std::string name;
    const void* object;
    CFDictionaryRef userInfo;
};
// A global because the centre takes a plain function pointer, which can't capture a fixture. It
// outlives each test, so a test that reads it clears it first.
std::vector<Delivery> darwinDeliveries;

void recordDarwin(CFNotificationCenterRef, void* observer, CFStringRef name, const void* object,
                  CFDictionaryRef userInfo) {
    darwinDeliveries.push_back({observer, std::string(name), object, userInfo});
}

class DarwinNotificationTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        darwinDeliveries.clear();
    }
    void TearDown() override {
        // The Darwin centre is shared by the process, while the keys are addresses inside this
        // fixture. A registration left behind would carry over into later tests with a key that no
        // longer points to a live object.
        for (const void* observer : {&first, &second})
            CFNotificationCenterRemoveObserver(center, observer, {}, nullptr);
        // Drops a transport that a test has installed. It may hold references to that test's
        // locals, and a later post would otherwise go to it instead of to the observers.
        platform::DarwinNotifications::setTransport({});
        PlatformTest::TearDown();
    }
    void observe(const void* observer, const char* name) {
        CFNotificationCenterAddObserver(center, observer, recordDarwin, name, nullptr,
                                        CFNotificationSuspensionBehaviorDeliverImmediately);
    }
    void post(const char* name) {
        CFNotificationCenterPostNotification(center, name, nullptr, nullptr, true);
    }
    std::vector<std::string> deliveredNames() const {
        std::vector<std::string> names;
        for (const auto& delivery : darwinDeliveries)
            names.push_back(delivery.name);
        return names;
    }

    CFNotificationCenterRef center = CFNotificationCenterGetDarwinNotifyCenter();
    // Only the addresses matter, as two distinct observer keys; the values are not read.
    int first = 0, second = 0;
};

TEST_F(DarwinNotificationTest, APostIsDeliveredThroughTheRunLoopNeverInsideThePostersCall) {
    observe(&first, "com.example.changed");
    observe(&second, "com.example.changed");
    post("com.example.changed");
    EXPECT_TRUE(darwinDeliveries.empty()) << "deliver-immediately still waits for the run loop";
    RunLoop::main().runUntilIdle();
    // An assertion rather than an expectation, because the lines below index both entries and must
    // not run on a shorter list.
    ASSERT_EQ(darwinDeliveries.size(), 2u);
    for (const auto& delivery : darwinDeliveries) {
        EXPECT_EQ(delivery.name, "com.example.changed");
        // Darwin notifications carry a name only.
        EXPECT_EQ(delivery.object, nullptr);
        EXPECT_EQ(delivery.userInfo, nullptr);
    }
    EXPECT_EQ(darwinDeliveries[0].observer, &first);
    EXPECT_EQ(darwinDeliveries[1].observer, &second);
}

TEST_F(DarwinNotificationTest, OnlyObserversOfTheNameAreCalled) {
    observe(&first, "com.example.a");
    // One observer may hold several names. Posting b calls it once, for b alone, and its
    // registration for a stays quiet.
    observe(&first, "com.example.b");
    post("com.example.b");
    post("com.example.other");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(deliveredNames(), std::vector<std::string>{"com.example.b"});
}

TEST_F(DarwinNotificationTest, ARemovedObserverIsNoLongerCalled) {
    observe(&first, "com.example.a");
    observe(&first, "com.example.b");
    observe(&second, "com.example.a");
    // Takes away one name of one observer: the post of a then reaches only second, and first still
    // hears b. The deliveries come in the order of the posts.
    CFNotificationCenterRemoveObserver(center, &first, "com.example.a", nullptr);
    post("com.example.a");
    post("com.example.b");
    RunLoop::main().runUntilIdle();
    ASSERT_EQ(darwinDeliveries.size(), 2u);
    EXPECT_EQ(darwinDeliveries[0].observer, &second);
    EXPECT_EQ(darwinDeliveries[1].observer, &first);
    EXPECT_EQ(darwinDeliveries[1].name, "com.example.b");

    // No name removes every registration of the observer.
    darwinDeliveries.clear();
    CFNotificationCenterRemoveObserver(center, &first, {}, nullptr);
    EXPECT_EQ(platform::DarwinNotifications::observerCount("com.example.b"), 0u);
    post("com.example.b");
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(darwinDeliveries.empty());
}

TEST_F(DarwinNotificationTest, WithATransportAPostLeavesTheProcessAndComesBackThroughDeliver) {
    std::vector<std::string> sent;
    // With a transport set, a post is handed to this function and the local observers hear
    // nothing, even once the run loop is idle. Delivery starts with the separate call to deliver,
    // and that too waits for the run loop, so the list is still empty right after it.
    platform::DarwinNotifications::setTransport(
        [&](const std::string& name) { sent.push_back(name); });
    observe(&first, "com.example.a");
    post("com.example.a");
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(sent, std::vector<std::string>{"com.example.a"});
    EXPECT_TRUE(darwinDeliveries.empty()) << "the device hands the post back, not the poster";
    platform::DarwinNotifications::deliver("com.example.a");
    EXPECT_TRUE(darwinDeliveries.empty());
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(deliveredNames(), std::vector<std::string>{"com.example.a"});
}

// ---- NSNotificationCenter ----

class NotificationCenterTest : public PlatformTest {
  protected:
    // Builds a handler that logs its label and the notification's name, such as "second:a". It
    // keeps the label as a bare pointer, so pass a string literal or something else that outlives
    // the handler.
    NSNotificationCenter::Handler record(const char* who) {
        return [this, who](const Ref<NSNotification>& notification) {
            calls.push_back(std::string(who) + ":" + notification->name());
        };
    }

    // A block registered for the name, by the object when one is given.
    id observe(const char* name, NSNotificationCenter::Handler block, const id& object = nullptr) {
        return center->addObserverForNameObjectQueueUsingBlock(name, object, nullptr,
                                                               std::move(block));
    }

    // A centre of its own for each test, so observers need no removal at the end. This is the
    // fixture's only lasting reference to it, and a test can reset it to make the centre go away.
    Ref<NSNotificationCenter> center = std::make_shared<NSNotificationCenter>();
    std::vector<std::string> calls;
    int first = 0; // a Darwin observer's key
};

TEST_F(NotificationCenterTest, APostIsDeliveredThroughTheRunLoopWithItsObject) {
    id object = NSString::stringWithString("sender");
    Ref<NSNotification> received;
    observe("reloadPrefs",
            [&](const Ref<NSNotification>& notification) { received = notification; });
    center->postNotificationNameObject("reloadPrefs", object);
    // Still null here: the handler writes to this local through a reference, and only when the run
    // loop turns.
    EXPECT_EQ(received, nullptr);
    RunLoop::main().runUntilIdle();
    ASSERT_NE(received, nullptr);
    EXPECT_EQ(received->name(), "reloadPrefs");
    EXPECT_EQ(received->object(), object);
}

TEST_F(NotificationCenterTest, ObserversAreChosenByNameAndObject) {
    id mine = NSString::stringWithString("mine");
    id other = NSString::stringWithString("other");
    observe("a", record("by name"));
    observe("", record("any name"));
    observe("a", record("by object"), mine);
    // Both the name and the object must match. This post carries other, so the observer that asked
    // for mine is passed over while the two without an object are called. The next post does carry
    // mine, but its name is b, which the observer asking for mine did not register for.
    center->postNotificationNameObject("a", other);
    center->postNotificationNameObject("b", mine);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"by name:a", "any name:a", "any name:b"}));
}

TEST_F(NotificationCenterTest, ARemovedObserverIsNoLongerCalled) {
    id firstA = observe("a", record("first"));
    id firstB = observe("b", record("first"));
    observe("a", record("second"));
    // Each registration returns its own token, and removing one leaves the others in place: firstB
    // still answers to b although it shares its label with firstA.
    center->removeObserver(firstA);
    center->postNotificationNameObject("a", nullptr);
    center->postNotificationNameObject("b", nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"second:a", "first:b"}));
    calls.clear();
    center->removeObserver(firstB);
    center->postNotificationNameObject("b", nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, AnObserverRemovedByAnEarlierHandlerOfTheSamePostIsNotCalled) {
    // Captured by reference and filled in only after the first handler is registered. That works
    // because the handler runs from the run loop, after all three registrations. The post then has
    // to check each observer again just before calling it, not only when it gathers them.
    id secondObserver;
    observe("a", [&](const Ref<NSNotification>&) {
        calls.push_back("first");
        center->removeObserver(secondObserver);
    });
    secondObserver = observe("a", record("second"));
    observe("a", record("third"));
    center->postNotificationNameObject("a", nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "third:a"}));
}

TEST_F(NotificationCenterTest, LocalPostsStayOutOfTheDarwinCentre) {
    // This fixture does not clear the shared Darwin log, so entries left by an earlier test would
    // spoil the check for emptiness.
    darwinDeliveries.clear();
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), &first,
                                    recordDarwin, "reloadPrefs", nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
    observe("reloadPrefs", record("local"));
    center->postNotificationNameObject("reloadPrefs", nullptr);
    RunLoop::main().runUntilIdle();
    EXPECT_EQ(calls, std::vector<std::string>{"local:reloadPrefs"});
    EXPECT_TRUE(darwinDeliveries.empty());
    // Done by hand because this fixture has no TearDown for the Darwin centre, which would go on
    // holding the address of a member of a finished test.
    CFNotificationCenterRemoveObserver(CFNotificationCenterGetDarwinNotifyCenter(), &first, {},
                                       nullptr);
}

TEST_F(NotificationCenterTest, APostPendingWhenItsCentreGoesAwayIsDropped) {
    observe("a", record("first"));
    center->postNotificationNameObject("a", nullptr);
    // Releases the centre while its post is still queued. The work waiting in the run loop must
    // neither deliver the notification nor touch the centre after it is gone.
    center.reset();
    RunLoop::main().runUntilIdle();
    EXPECT_TRUE(calls.empty());
}

// ---- CFPreferences and NSUserDefaults ----

class PreferencesTest : public PlatformTest {
  protected:
    // Writes for the current user and any host, the combination whose file is kDomainFile when the
    // domain is kDomain. A null value removes the key.
    void set(const char* key, id value, const char* domain = kDomain) {
        CFPreferencesSetValue(key, std::move(value), domain, kCFPreferencesCurrentUser,
                              kCFPreferencesAnyHost);
    }
    Ref<NSArray> keyList(const char* domain = kDomain) {
        return CFPreferencesCopyKeyList(domain, kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    }
    void putFile(const std::string& bytes) {
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(platform::FileLayer::writeFileAtomically(kDomainFile, bytes));
    }
    // Every file under the root, for showing that a refused write made none.
    std::vector<std::string> filesUnderRoot() const {
        std::vector<std::string> files;
        // Folders are listed along with files, so a refused write that created just a folder would
        // show as well. The iterator promises no order, hence the sort before two listings are
        // compared.
        for (const auto& entry : fs::recursive_directory_iterator(root))
            files.push_back(entry.path().string());
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(PreferencesTest, TheKeyListOfAnEmptyDomainIsNothing) {
    EXPECT_EQ(keyList(), nullptr) << "no file";
    putFile(
        platform::PropertyList::serialize(NSDictionary(), platform::PropertyList::Format::Binary));
    EXPECT_EQ(keyList(), nullptr) << "an empty dictionary";
    putFile("not a list");
    EXPECT_EQ(keyList(), nullptr) << "an unreadable file";
    // A null key list asks for all keys. With the unreadable file still in place the answer is an
    // empty dictionary, not null as with the key list, so callers may use it without a null check.
    auto all = CFPreferencesCopyMultiple(nullptr, kDomain, kCFPreferencesCurrentUser,
                                         kCFPreferencesAnyHost);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->count(), 0u);
}

TEST_F(PreferencesTest, CopyMultipleReadsEveryKeyAskedInOneRequest) {
    const char* keys[] = {"autoDismiss", "dismissTime", "alertStyle", "setAlpha", "lumaStep"};
    for (const char* key : keys)
        set(key, NSNumber::numberWithLongLong(7));
    auto list = keyList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5u);
    std::vector<id> asked = list->objects();
    asked.push_back(NSString::stringWithString("notThere"));
    // The counter keeps running across requests, so only the difference counts: six keys asked,
    // five of them present, and a single read.
    const auto before = platform::Preferences::readRequests();
    auto values = CFPreferencesCopyMultiple(std::make_shared<NSArray>(asked).get(), kDomain,
                                            kCFPreferencesCurrentUser, kCFPreferencesAnyHost);
    EXPECT_EQ(platform::Preferences::readRequests() - before, 1u);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->count(), 5u) << "a key the domain lacks is left out";
    for (const char* key : keys)
        EXPECT_EQ(values->objectForKey(key)->intValue(), 7) << key;
}

TEST_F(PreferencesTest, SetValueWritesABinaryListAndNothingRemovesTheKey) {
    // A list written by hand in XML; the preferences system keeps its keys and writes binary.
    auto existing = NSMutableDictionary::dictionary();
    // The value comes first and the key second: this stores the string "kept" under the key
    // "other".
    existing->setObjectForKey(NSString::stringWithString("kept"), "other");
    ASSERT_TRUE(existing->writeToFileAtomically(kDomainFile, true));
    set("enabled", NSNumber::numberWithBool(false));
    auto bytes = platform::FileLayer::readFile(kDomainFile);
    ASSERT_TRUE(bytes);
    // A binary property list begins with these eight characters, so the file was converted from
    // XML and not just edited.
    EXPECT_TRUE(bytes->starts_with("bplist00"));
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kDomainFile);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 2u);
    EXPECT_FALSE(stored->objectForKey("enabled")->boolValue());

    set("enabled", nullptr);
    stored = NSDictionary::dictionaryWithContentsOfFile(kDomainFile);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->objectForKey("enabled"), nullptr);
    EXPECT_NE(stored->objectForKey("other"), nullptr);
}

TEST_F(PreferencesTest, UserDefaultsReachTheSameFileAndAnAbsentBoolIsFalse) {
    auto defaults = NSUserDefaults::initWithSuiteName(kDomain);
    EXPECT_FALSE(defaults->boolForKey("enabled"));
    defaults->setBoolForKey(true, "enabled");
    EXPECT_TRUE(defaults->boolForKey("enabled"));
    // Reads the file itself, past the defaults object and before synchronize is called, to show
    // that the setter has already stored the value.
    EXPECT_TRUE(NSDictionary::dictionaryWithContentsOfFile(kDomainFile)
                    ->objectForKey("enabled")
                    ->boolValue());
    // A number is true when it is not zero.
    set("count", NSNumber::numberWithLongLong(2));
    set("zero", NSNumber::numberWithDouble(0.0));
    EXPECT_TRUE(defaults->boolForKey("count"));
    EXPECT_FALSE(defaults->boolForKey("zero"));
    defaults->removeObjectForKey("enabled");
    EXPECT_FALSE(defaults->boolForKey("enabled"));
    EXPECT_TRUE(defaults->synchronize());
}

TEST_F(PreferencesTest, ADomainNameThatCouldLeaveThePreferencesFolderIsRefused) {
    // Taken before the first attempt and compared after the last, so anything made on the way,
    // inside or outside the preferences folder but under the root, shows up.
    const auto before = filesUnderRoot();
    for (const char* domain : {"../escape", "sub/domain", "..", ".", ""}) {
        SCOPED_TRACE(domain);
        EXPECT_EQ(platform::Preferences::pathForDomain(domain, kCFPreferencesCurrentUser),
                  std::nullopt);
        set("key", NSNumber::numberWithBool(true), domain);
        EXPECT_EQ(keyList(domain), nullptr);
        // Opening defaults on a refused name still gives an object that can be called; the refusal
        // shows in synchronize returning false.
        EXPECT_FALSE(NSUserDefaults::initWithSuiteName(domain)->synchronize());
    }
    EXPECT_EQ(filesUnderRoot(), before);
}

TEST_F(PreferencesTest, AnUnreadableFileIsMovedAsideWithItsBytesAtTheNextWrite) {
    // Starts with the binary header, so looking at the first eight bytes alone would take it for a
    // list; only parsing the rest shows that it is none.
    const std::string garbage = "bplist00\x01\x02 not really a list";
    putFile(garbage);
    EXPECT_EQ(keyList(), nullptr);
    EXPECT_FALSE(platform::FileLayer::fileExists(std::string(kDomainFile) + ".unreadable"))
        << "a read leaves the file alone";
    set("lumaStep", NSNumber::numberWithBool(true));
    // The old bytes must survive unchanged beside the new file. The write starts from an empty
    // dictionary, which is why the new list holds the one key just set.
    EXPECT_EQ(platform::FileLayer::readFile(std::string(kDomainFile) + ".unreadable"), garbage);
    auto stored = NSDictionary::dictionaryWithContentsOfFile(kDomainFile);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->count(), 1u);
    EXPECT_TRUE(stored->objectForKey("lumaStep")->boolValue());
}

TEST_F(PreferencesTest, AListWhoseTopLevelIsNoDictionaryCountsAsUnreadable) {
    // A well-formed list this time, so parsing succeeds and it is the type of the top level that
    // rules it out. The array even contains the key's name, which must not count as the key being
    // present.
    auto array = std::make_shared<NSArray>(std::vector<id>{NSString::stringWithString("lumaStep")});
    const std::string bytes =
        platform::PropertyList::serialize(*array, platform::PropertyList::Format::XML);
    putFile(bytes);
    set("lumaStep", NSNumber::numberWithBool(true));
    EXPECT_EQ(platform::FileLayer::readFile(std::string(kDomainFile) + ".unreadable"), bytes);
    EXPECT_EQ(keyList()->count(), 1u);
}

// ---- The object runtime and Substrate ----

// The receiver's type is part of a method's signature, as the runtime calls it.
struct Probe {};
// Globals because hooked methods are plain functions with nowhere else to keep state. RuntimeTest
// resets all three before each test.
int originalCalls = 0;
int replacementCalls = 0;
IMP replacedImplementation = nullptr;

void original(Probe*, SEL) {
    ++originalCalls;
}
void replacement(Probe* self, SEL selector) {
    ++replacementCalls;
    // An IMP is a generic pointer, so it is cast back to the real signature before the call;
    // calling through another function type is undefined. The pointer has to be filled in by the
    // hook before a message is sent.
    reinterpret_cast<void (*)(Probe*, SEL)>(replacedImplementation)(self, selector);
}

class RuntimeTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // Registered again for each test, since a hook set by one test changes the class and
        // another test expects original to be in place.
        probe = platform::runtime::registerClass(
            "HVProbe", {{"frontDisplayDidChange", reinterpret_cast<IMP>(original)}});
        originalCalls = replacementCalls = 0;
        replacedImplementation = nullptr;
    }
    Class probe = nullptr;
};

TEST_F(RuntimeTest, AClassTheProfileMarksMissingIsNotFound) {
    EXPECT_EQ(objc_getClass("HVProbe"), probe);
    EXPECT_EQ(objc_getClass("HVNeverRegistered"), nullptr);
    EXPECT_EQ(objc_getClass(nullptr), nullptr);
    profile.missing = {"HVProbe"};
    platform::Device::configure(root, profile);
    EXPECT_EQ(objc_getClass("HVProbe"), nullptr);
    // A class registered by the platform but gone in the release the device runs.
    profile = {};
    profile.setRelease("9.3");
    platform::Device::configure(root, profile);
    EXPECT_EQ(objc_getClass("SBAwayController"), nullptr);
    EXPECT_NE(objc_getClass("SBBrightnessController"), nullptr);
}

TEST_F(RuntimeTest, AHookHandsBackTheReplacedImplementation) {
    MSHookMessageEx(probe, "frontDisplayDidChange", reinterpret_cast<IMP>(replacement),
                    &replacedImplementation);
    EXPECT_EQ(replacedImplementation, reinterpret_cast<IMP>(original));
    EXPECT_EQ(class_getMethodImplementation(probe, "frontDisplayDidChange"),
              reinterpret_cast<IMP>(replacement));
    Probe receiver;
    // The send reaches replacement, which counts itself and then calls the saved pointer, so each
    // counter goes from 0 to 1.
    platform::runtime::send(probe, &receiver, "frontDisplayDidChange");
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_EQ(originalCalls, 1) << "the hook calls through to the original";
}

TEST_F(RuntimeTest, AMissingMethodOrClassStaysUnhooked) {
    IMP result = nullptr;
    // The colon is part of a selector's name, so this asks for a different method from the
    // registered one. The hook must not add it: the slot stays null and the lookup still finds
    // nothing.
    MSHookMessageEx(probe, "frontDisplayDidChange:", reinterpret_cast<IMP>(replacement), &result);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(class_getMethodImplementation(probe, "frontDisplayDidChange:"), nullptr);
    EXPECT_EQ(class_getMethodImplementation(probe, "frontDisplayDidChange"),
              reinterpret_cast<IMP>(original));
    MSHookMessageEx(nullptr, "frontDisplayDidChange", reinterpret_cast<IMP>(replacement), &result);
    EXPECT_EQ(result, nullptr);
    Probe receiver;
    // Sending the unknown selector is harmless and calls neither function. Only the second send
    // arrives, at the untouched original, which gives the counts 0 and 1.
    platform::runtime::send(probe, &receiver, "frontDisplayDidChange:");
    platform::runtime::send(probe, &receiver, "frontDisplayDidChange");
    EXPECT_EQ(replacementCalls, 0);
    EXPECT_EQ(originalCalls, 1);
}

} // namespace
