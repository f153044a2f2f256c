#pragma once

#include "MatrixRow.h"

#include <string>
#include <vector>

namespace sim {

// The answer of a matrix: a table with a row a combination, or the rows as JSON lines, or JUnit
// XML for CI systems; a summary line; and the exit code: 0 when every row passed, 2 when the
// script was bad on any row, else 1 (an expectation failed, or a device crashed or hung).
class MatrixReport final {
  public:
    MatrixReport(std::vector<MatrixRow> rows, std::string scriptName, double seconds,
                 unsigned jobs);

    // Each row on a line of at most `width` characters, the last cell cut to fit; 0: whole. In
    // colour, a pass is green and every other result red, as a run's answers are.
    std::string table(std::size_t width = 0, bool colour = false) const;
    std::string jsonLines() const;
    std::string junit() const;
    std::string summary() const;
    int exitCode() const;
    const std::vector<MatrixRow>& rows() const { return rows_; }
    const std::string& scriptName() const { return scriptName_; }

    static nlohmann::json rowJSON(const MatrixRow& row);

  private:
    std::size_t count(MatrixRow::Result result) const;

    std::vector<MatrixRow> rows_;
    std::string scriptName_;
    double seconds_;
    unsigned jobs_;
};

} // namespace sim
