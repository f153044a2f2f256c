// A developer's tweak as the device tests need one: Substrate loads it into SpringBoard by its
// filter like any other, and its listeners do what a tweak under development does: print, spin,
// block in the kernel, throw.
#include <Activator/LAActivator.h>

#include <cstdio>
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

__attribute__((constructor)) void load() {
    std::printf("the test tweak is loaded\n");
    const std::pair<const char*, void (*)()> listeners[] = {{"test.print", print},
                                                            {"test.flood", flood},
                                                            {"test.spin", spin},
                                                            {"test.block", block},
                                                            {"test.throw", fail}};
    for (auto [name, action] : listeners)
        LAActivator::sharedInstance()->registerListenerForName(
            std::make_shared<TestListener>(action), name);
}

} // namespace
