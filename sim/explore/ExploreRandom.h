#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim::explore {

// The explorer's source of choices: SplitMix64, written out so that one seed gives the same
// sessions with every compiler and standard library.
class ExploreRandom final {
  public:
    explicit ExploreRandom(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 to count - 1.
    std::size_t below(std::size_t count) { return count ? next() % count : 0; }
    bool chance(double probability) { return unit() < probability; }
    // A number from low to high, with two decimals, so that the scripts stay readable.
    double between(double low, double high) {
        double value = low + unit() * (high - low);
        return static_cast<double>(static_cast<long long>(value * 100)) / 100;
    }
    template <typename T> const T& pick(const std::vector<T>& values) {
        return values[below(values.size())];
    }

    // The seed of session `index` of a run seeded with `seed`: each session is the same
    // whichever worker runs it, and in whatever order.
    static std::uint64_t sessionSeed(std::uint64_t seed, std::uint64_t index) {
        ExploreRandom mix(seed ^ (index * 0xd1b54a32d192ed03ULL));
        return mix.next();
    }

  private:
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }

    std::uint64_t state_;
};

} // namespace sim::explore
