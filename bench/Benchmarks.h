#pragma once

#include "BenchTable.h"

namespace bench {

// The tweak's work inside SpringBoard: this process, with the tweak loaded, is SpringBoard.
void addSpringBoardBenchmarks(BenchTable& table);
// The tweak's start-up and memory, each load in a fresh process.
void addStartupBenchmarks(BenchTable& table);
// The XML tokenizers the list reader could use, against the one it uses.
void addXMLReaderBenchmarks(BenchTable& table);
// The codec's binary reader and its two writers.
void addPropertyListBenchmarks(BenchTable& table);

} // namespace bench
