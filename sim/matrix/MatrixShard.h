#pragma once

#include <Device/ErrorOr.h>

#include <cstddef>
#include <string>

namespace sim {

// One part of a matrix, so that a CI system's own job matrix can spread a suite over machines:
// shard K of N runs every Nth row from the Kth (the rows of every script in turn), so the N shards
// together run each row exactly once and each takes a like share of every script and release.
struct MatrixShard {
    unsigned index = 1; // K, from 1
    unsigned count = 1; // N

    // "K/N", with 1 <= K <= N.
    static platform::ErrorOr<MatrixShard> parse(const std::string& text);

    // Whether the row at this place (from 0) among all the rows is in the shard.
    bool picks(std::size_t place) const { return place % count == index - 1; }
    // "shard 2/3", or nothing for the whole matrix.
    std::string name() const;
};

} // namespace sim
