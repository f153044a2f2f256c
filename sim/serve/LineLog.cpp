/*
 * Keeps the latest lines under lasting numbers: first_ goes up by one for each line dropped from
 * the front.
 */
#include <serve/LineLog.h>

#include <algorithm>

namespace sim::serve {

void LineLog::append(std::string line) {
    lines_.push_back(std::move(line));
    while (lines_.size() > keep_) {
        lines_.pop_front();
        ++first_;
    }
}

std::vector<std::string> LineLog::since(std::size_t from, std::size_t& next) const {
    // With first_ at 10, from 4 gives start 0, and from 12 gives 2.
    std::size_t start = std::max(from, first_) - first_;
    next = end();
    if (start >= lines_.size())
        return {};
    return {lines_.begin() + static_cast<std::ptrdiff_t>(start), lines_.end()};
}

} // namespace sim::serve
