// One run of every benchmark, ending in the table of figures against their floors and targets.
#include "BenchDevice.h"
#include "Benchmarks.h"

#include <CoreFoundation/RunLoop.h>
#include <drivers/SubstrateLoader.h>

#include <cstdio>

int main(int argc, char** argv) {
    bench::makeDevice();
    bench::writeSettings(platform::PropertyList::Format::Binary);
    // SpringBoard's start: Substrate loads the tweak library into this process.
    if (platform::Substrate::loadLibrariesFor("com.apple.springboard", "SpringBoard").size() != 1) {
        std::fprintf(stderr, "the tweak library did not load\n");
        return 1;
    }
    platform::RunLoop::main().runUntilIdle();
    bench::BenchTable table;
    bench::addSpringBoardBenchmarks(table);
    bench::addStartupBenchmarks(table);
    bench::addXMLReaderBenchmarks(table);
    bench::addPropertyListBenchmarks(table);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&table);
    benchmark::Shutdown();
    return 0;
}
