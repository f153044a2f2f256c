// The codec's binary reader and both writers on the settings file, each against a copy of the
// dictionary the file holds: the objects a list stands for, which no reader or writer can do
// with fewer of.
#include "BenchDevice.h"
#include "Benchmarks.h"
#include "Interleaved.h"

#include <Foundation/NSDictionary.h>
#include <Foundation/PropertyList.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace bench {
namespace {

using platform::PropertyList::Format;

Ref<NSDictionary> settingsDictionary(int listed) {
    auto settings = objc_cast<NSDictionary>(
        platform::PropertyList::parse(settingsBytes(Format::Binary, listed)));
    if (!settings) {
        std::fprintf(stderr, "the settings file did not read back\n");
        std::exit(1);
    }
    return settings;
}

// The dictionary made again from its keys and values, as a reader ends by making it.
id copied(const NSDictionary& dictionary) {
    return std::make_shared<NSDictionary>(NSDictionary::sorted, dictionary.entries());
}

void binaryReader(benchmark::State& state, int listed) {
    const auto settings = settingsDictionary(listed);
    const std::string bytes = settingsBytes(Format::Binary, listed);
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure([&] { benchmark::DoNotOptimize(copied(*settings)); },
                       [&] { benchmark::DoNotOptimize(platform::PropertyList::parse(bytes)); });
    timing.report();
}

void writer(benchmark::State& state, Format format, int listed) {
    const auto settings = settingsDictionary(listed);
    Interleaved timing(state);
    for (auto _ : state)
        timing.measure([&] { benchmark::DoNotOptimize(copied(*settings)); },
                       [&] {
                           benchmark::DoNotOptimize(
                               platform::PropertyList::serialize(*settings, format));
                       });
    timing.report();
}

} // namespace

void addPropertyListBenchmarks(BenchTable& table) {
    for (int listed : {100, 1000}) {
        const std::string size = std::to_string(listed);
        const std::string file = " settings file with " + size + " \"HVDisable-\" keys";
        const std::string floor = "; floor: a copy of the dictionary it holds";
        table.add("plist/binary-reader/" + size, "the binary reader on the" + file + floor,
                  Unit::Microseconds, {},
                  [listed](benchmark::State& state) { binaryReader(state, listed); });
        for (Format format : {Format::Binary, Format::XML}) {
            const std::string name = format == Format::Binary ? "binary" : "xml";
            table.add("plist/" + name + "-writer/" + size,
                      "the " + name + " writer, the" + file + floor, Unit::Microseconds, {},
                      [format, listed](benchmark::State& state) { writer(state, format, listed); });
        }
    }
}

} // namespace bench
