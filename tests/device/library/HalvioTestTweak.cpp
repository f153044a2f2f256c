// A developer's tweak as the device tests need one: Substrate loads it into SpringBoard by its
// filter like any other, and its listeners do what a tweak under development does: print, spin,
// block in the kernel, throw, crash.
#include <Activator/LAActivator.h>
#include <CoreFoundation/CFNotificationCenter.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>
#include <utility>

namespace {

class TestListener final : public LAListener {
  public:
    explicit TestListener(void (*action)()) : action_(action) {}
    void activatorReceiveEvent(LAActivator*, LAEvent*) override { action_(); }

  private:
    void (*action_)();
};

void print() {
    std::printf("printed by a listener\n");
    std::fflush(stdout);
    std::fprintf(stderr, "and said on standard error\n");
}

// More than a pipe holds, so that a device reading the console only after the answer would
// never get one.
void flood() {
    for (int line = 0; line < 5000; ++line)
        std::printf("line %04d of a flood of console output, printed without a pause\n", line);
    std::printf("the flood is over\n");
}

void spin() {
    volatile unsigned long turns = 0;
    for (;;)
        turns = turns + 1;
}

void block() {
    std::printf("blocked in process %d\n", static_cast<int>(::getpid()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

void fail() {
    throw std::bad_alloc();
}

// The faults a test finds by name and line in the crash's stack: each line marked "planted".
struct Step {
    float level;
    float increment;
};

// The step a listener was given, which nothing set: the compiler cannot know it is null.
Step* volatile givenStep = nullptr;

// Inlined into the listener, as small functions are: the stack names it all the same.
[[gnu::always_inline]] inline void addIncrement(Step* step) {
    step->level += step->increment; // planted: a store through null
}

[[gnu::noinline]] void stepThroughNull() {
    addIncrement(givenStep); // planted: the call of the store
}

// An address in the null page, which no check for null catches.
volatile std::uintptr_t nullPage = 16;

void storeToTheNullPage() {
    *reinterpret_cast<int*>(nullPage) = 1; // planted: a store to the null page
}

[[gnu::noinline]] void giveUp() {
    std::abort(); // planted: an abort
}

// The abort again, when a Darwin notification comes: a crash on the device's own account, in
// no command's request.
void giveUpOnNotice(CFNotificationCenterRef, void*, CFStringRef, const void*, CFDictionaryRef) {
    giveUp();
}

__attribute__((constructor)) void load() {
    std::printf("the test tweak is loaded\n");
    const std::pair<const char*, void (*)()> listeners[] = {{"test.print", print},
                                                            {"test.flood", flood},
                                                            {"test.spin", spin},
                                                            {"test.block", block},
                                                            {"test.throw", fail},
                                                            {"test.null", stepThroughNull},
                                                            {"test.nullpage", storeToTheNullPage},
                                                            {"test.abort", giveUp}};
    for (auto [name, action] : listeners)
        LAActivator::sharedInstance()->registerListenerForName(
            std::make_shared<TestListener>(action), name);
    CFNotificationCenterAddObserver(CFNotificationCenterGetDarwinNotifyCenter(), nullptr,
                                    giveUpOnNotice, CFSTR("test.abort"), nullptr,
                                    CFNotificationSuspensionBehaviorDeliverImmediately);
}

} // namespace
