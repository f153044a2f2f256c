#pragma once

#include <matrix/MatrixRow.h>

#include <Device/ErrorOr.h>

#include <string>
#include <vector>

namespace sim {

// The answer of a matrix: a table with a row a combination of a script (a column of scripts when
// there are several), or the rows as JSON lines, or JUnit XML for CI systems (a suite a script);
// a summary line; and the exit code: 0 when every row passed, 2 when a script was bad on any
// row, else 1 (an expectation failed, or a device crashed or hung).
class MatrixReport final {
  public:
    // `name` heads the summary: the script's, or how many scripts there are.
    MatrixReport(std::vector<MatrixRow> rows, std::string name, double seconds, unsigned jobs);

    // Each row on a line of at most `width` characters, the last cell cut to fit; 0: whole. In
    // colour, a pass is green and every other result red, as a run's answers are.
    std::string table(std::size_t width = 0, bool colour = false) const;
    std::string jsonLines() const;
    std::string junit() const;
    std::string summary() const;
    int exitCode() const;
    const std::vector<MatrixRow>& rows() const { return rows_; }
    const std::string& name() const { return name_; }
    // The scripts of the rows, each once, in the rows' order.
    std::vector<std::string> scripts() const;

    // A row as the JSON lines give it.
    static nlohmann::json rowJSON(const MatrixRow& row);
    // A row as the results folder keeps it: its JSON line, with what its trace showed and its
    // place among the rows of the whole run; rowOf reads it back.
    static nlohmann::json keptJSON(const MatrixRow& row);
    static platform::ErrorOr<MatrixRow> rowOf(const nlohmann::json& kept);

  private:
    std::size_t count(MatrixRow::Result result) const;

    std::vector<MatrixRow> rows_;
    std::string name_;
    double seconds_;
    unsigned jobs_;
};

} // namespace sim
