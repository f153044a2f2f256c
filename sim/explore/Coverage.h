#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sim::explore {

// What the sessions reached of the deliverables' code, in the explore build: its processes
// leave gcov's counters under a folder (GCOV_PREFIX) as they end, and these are read after
// each session for the counters no session had reached before; at the end gcov itself tells
// the lines and branches each deliverable reached.
class Coverage final {
  public:
    // The counters the processes of this worker leave under the folder.
    explicit Coverage(std::filesystem::path folder) : folder_(std::move(folder)) {}
    const std::filesystem::path& folder() const { return folder_; }

    // How many counters are reached now that were not at the last look.
    std::size_t newlyReached();

    struct Reached {
        std::string part; // the deliverable's folder: tweak, prefs, switch
        std::size_t lines = 0, linesTotal = 0, branches = 0, branchesTotal = 0;
    };
    // The lines and branches of each deliverable that the counters under the folders reached
    // (the union of them all), by gcov, with the build's notes beside the explore build's
    // package; nothing where gcov or the notes are missing. `sources` is the list the build
    // writes beside that package: each deliverable and the folder of its sources.
    static std::vector<Reached> report(const std::vector<std::filesystem::path>& folders,
                                       const std::filesystem::path& sources);

    // The arc counters of a gcov data file, in their order; none when it is no such file.
    static std::vector<std::uint64_t> counters(const std::string& bytes);

  private:
    std::filesystem::path folder_;
    std::map<std::string, std::vector<bool>> reached_; // by data file, counter by counter
};

} // namespace sim::explore
