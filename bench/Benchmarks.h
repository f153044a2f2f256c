#pragma once

#include "BenchTable.h"

namespace bench {

// The tweak's work inside SpringBoard: this process, with the tweak loaded, is SpringBoard.
void addSpringBoardBenchmarks(BenchTable& table);
// The tweak's start-up and memory, each load in a fresh process.
void addStartupBenchmarks(BenchTable& table);

} // namespace bench
