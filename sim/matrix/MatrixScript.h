#pragma once

#include <matrix/MatrixCombination.h>

#include <Device/ErrorOr.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sim {

// One script of a matrix as it is read before any device starts: its lines, every guard in them
// checked (a bad guard is the script's fault on every row alike), and the axes it pins itself.
// A `device` line of the script that sets a release (ios=, cf=), the idiom or the orientation
// wins over the row's own setting, so on those axes the script has one value only: its rows are
// made with that value, marked as pinned, rather than claiming releases they never ran.
class MatrixScript final {
  public:
    // `name` as the person gave it; `path` absolute.
    static platform::ErrorOr<MatrixScript> read(const std::string& name,
                                                const std::filesystem::path& path);

    const std::string& name() const { return name_; }
    const std::filesystem::path& path() const { return path_; }
    const std::vector<std::string>& lines() const { return lines_; }
    // The device keys the script sets on an axis, with their values as written: {"ios": "8.2"}.
    const std::map<std::string, std::string>& pinned() const { return pinned_; }

    // Its rows: every combination of the axes' values, an axis the script pins having only its
    // own value, in the order of MatrixCombination::every.
    std::vector<MatrixCombination> combinations(const std::vector<std::string>& releases,
                                                const std::vector<std::string>& idioms,
                                                const std::vector<std::string>& orientations) const;

  private:
    platform::ErrorOr<void> readLine(const std::string& line);

    std::string name_;
    std::filesystem::path path_;
    std::vector<std::string> lines_;
    std::map<std::string, std::string> pinned_;
};

} // namespace sim
