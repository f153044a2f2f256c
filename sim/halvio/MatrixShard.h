#pragma once

#include "MatrixCombination.h"

#include <Device/ErrorOr.h>

#include <string>
#include <vector>

namespace sim {

// One part of a matrix, so that a CI system's own job matrix can spread one script over
// machines: shard K of N runs every Nth combination from the Kth, so the N shards together run
// each combination exactly once and each takes a like share of every release.
struct MatrixShard {
    unsigned index = 1; // K, from 1
    unsigned count = 1; // N

    // "K/N", with 1 <= K <= N.
    static platform::ErrorOr<MatrixShard> parse(const std::string& text);

    std::vector<MatrixCombination> pick(const std::vector<MatrixCombination>& every) const;
    // "shard 2/3", or nothing for the whole matrix.
    std::string name() const;
};

} // namespace sim
