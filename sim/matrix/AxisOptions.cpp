/*
 * Binds command-line options to the caller's variables and works out how many cores the process
 * may use. The variables must outlive parsing, and the releases and idioms need their defaults
 * beforehand, since the help captures them.
 */
#include <matrix/AxisOptions.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <sched.h>
#include <thread>

namespace sim {

void AxisOptions::addReleasesAndIdioms(CLI::App& command, std::string& releases,
                                       std::string& idioms) {
    command
        .add_option(
            "--releases", releases,
            "releases as guards write them: 9.3, 9 (9.0), ranges (8.0-8.4), comparisons (>=9), all")
        ->type_name("RELEASE,...")
        ->capture_default_str();
    command.add_option("--idioms", idioms, "phone, pad or all")
        ->type_name("IDIOM,...")
        ->capture_default_str();
}

void AxisOptions::addJobs(CLI::App& command, unsigned& jobs, const std::string& what) {
    command.add_option("-j,--jobs", jobs, what + " run at once; the default is one a core")
        ->type_name("N")
        ->check(CLI::Range(1u, 4096u));
}

unsigned AxisOptions::coresToRunOn() {
    cpu_set_t cores;
    // Counts only the cores allowed to this process: 2 when it is confined to 2 of 16.
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
    // hardware_concurrency may return 0 when unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

} // namespace sim
