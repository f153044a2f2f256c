#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace sim::serve {

// Lines as they come (the console, the device log), numbered from the first; only the latest
// are kept, so a long session does not grow without end.
class LineLog final {
  public:
    explicit LineLog(std::size_t keep) : keep_(keep) {}

    void append(std::string line);
    // The lines from number `from` on (from the oldest kept when those are gone), and the number
    // after the last.
    std::vector<std::string> since(std::size_t from, std::size_t& next) const;
    std::size_t end() const { return first_ + lines_.size(); }

  private:
    std::size_t keep_;
    std::size_t first_ = 0;
    std::deque<std::string> lines_;
};

} // namespace sim::serve
