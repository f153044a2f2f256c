#pragma once

#include <mutex>
#include <utility>

using dispatch_once_t = std::once_flag;

// Runs the block exactly once for the predicate, even when several threads ask at once.
template <typename Block> void dispatch_once(dispatch_once_t* predicate, Block&& block) {
    std::call_once(*predicate, std::forward<Block>(block));
}
