#pragma once

#include "MatrixCombination.h"
#include "MatrixRow.h"

#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// Runs one script on many devices at once: each combination is a `halvio run` of its own, on a
// fresh root of its own, with the combination's settings made before the script's own device
// lines (so that a key the script sets wins). At most `jobs` run at a time.
class MatrixRunner final {
  public:
    struct Settings {
        std::filesystem::path halvio;  // the program each combination runs
        std::filesystem::path script;  // absolute
        std::filesystem::path package; // the package each device installs
        std::filesystem::path roots;   // the folder the devices' roots are made in, one a row
        double requestTimeout = 5;     // seconds a device's process may take over one request
        double rowLimit = 300;         // seconds one combination may take in all
        unsigned jobs = 1;
        bool traces = false; // each row writes a trace beside its root
    };

    explicit MatrixRunner(Settings settings);

    // One row a combination, in the combinations' order.
    std::vector<MatrixRow> run(const std::vector<MatrixCombination>& combinations,
                               const std::vector<std::string>& scriptLines) const;

    // The arguments of one combination's run.
    std::vector<std::string> arguments(const MatrixCombination& combination,
                                       const std::filesystem::path& root) const;

  private:
    void readTrace(MatrixRow& row) const;

    Settings settings_;
};

} // namespace sim
