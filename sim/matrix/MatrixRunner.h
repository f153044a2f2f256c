#pragma once

#include <matrix/MatrixCombination.h>
#include <matrix/MatrixRow.h>
#include <matrix/MatrixScript.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// Runs scripts on many devices at once: each row is a `halvio run` of its own, on a fresh root
// of its own, with the combination's settings made before the script's own device lines (so
// that a key the script sets wins). At most `jobs` run at a time.
class MatrixRunner final {
  public:
    struct Settings {
        std::filesystem::path halvio;  // the program each row runs
        std::filesystem::path package; // what each device installs: an archive, or it unpacked
        std::filesystem::path roots;   // the folder the devices' roots are made in, one a row
        double requestTimeout = 5;     // seconds a device's process may take over one request
        double rowLimit = 300;         // seconds one row may take in all
        unsigned jobs = 1;
    };
    // One row to run: a script on a combination.
    struct Job {
        const MatrixScript* script;
        MatrixCombination combination;
    };

    explicit MatrixRunner(Settings settings);

    // One row a job, in the jobs' order. With `traced` each run writes a trace beside its root,
    // which the row names and reads.
    std::vector<MatrixRow> run(const std::vector<Job>& jobs, bool traced);

    // The arguments of one row's run.
    std::vector<std::string> arguments(const Job& job, const std::filesystem::path& root,
                                       bool traced) const;

  private:
    MatrixRow runOne(const Job& job, bool traced);
    void readTrace(MatrixRow& row) const;

    Settings settings_;
    std::atomic<std::size_t> roots_ = 0; // roots made so far, which names the next
};

} // namespace sim
