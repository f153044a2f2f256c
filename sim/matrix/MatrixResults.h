#pragma once

#include <matrix/MatrixReport.h>
#include <matrix/MatrixRow.h>

#include <Device/ErrorOr.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sim {

// The folder a matrix writes its results into, `halvio-results` in the working folder unless
// told: report.html (the page), results.json (a row a line, for --last-failed and
// merge-reports), junit.xml, run.json (what the run was) and traces/ (a folder a script). While
// a run writes it, it is locked against another. Every file is written under a name of its own
// and then renamed into place (OutputFile::writeWhole), so a reader (halvio show) sees the old
// file or the new one, and a link or a folder planted at a name is refused, never written
// through.
class MatrixResults final {
  public:
    static constexpr const char* kDefaultFolder = "halvio-results";
    static constexpr const char* kRows = "results.json";
    static constexpr const char* kRun = "run.json";
    static constexpr const char* kReport = "report.html";
    static constexpr const char* kJUnit = "junit.xml";
    static constexpr const char* kTraces = "traces";

    // What run.json says of a run.
    struct Run {
        std::filesystem::path folder; // the working folder, which relative script names are in
        std::string shard;            // "K/N" for a shard of a whole
        double seconds = 0;
        unsigned jobs = 0;
        std::string traces; // all, failed or none

        nlohmann::json json() const;
        static Run of(const nlohmann::json& json);
    };
    // A run kept in a folder: what it was and its rows.
    struct Kept {
        Run run;
        std::vector<MatrixRow> rows;
    };

    // The folder made if missing and locked, once it is a folder the run can write and none of
    // its files is one of the inputs; or why not.
    static platform::ErrorOr<MatrixResults> open(const std::filesystem::path& folder,
                                                 const std::vector<std::filesystem::path>& inputs);
    // A file given to write to as well (--junit FILE): its folder made, itself no folder and none
    // of the inputs; `option` names it in the error.
    static platform::ErrorOr<void> checkFile(const std::string& option,
                                             const std::filesystem::path& file,
                                             const std::vector<std::filesystem::path>& inputs);
    // The run a folder holds, or why there is none.
    static platform::ErrorOr<Kept> read(const std::filesystem::path& folder);

    MatrixResults(MatrixResults&& other) noexcept;
    MatrixResults& operator=(MatrixResults&&) = delete;
    ~MatrixResults();

    const std::filesystem::path& folder() const { return folder_; }
    // The traces of the rows copied into traces/ (the earlier run's gone), each row then naming
    // its trace relative to the folder; `from` is where a row's trace is read when relative.
    // What could not be kept, each with why; such a row names no trace.
    std::vector<std::string> keepTraces(std::vector<MatrixRow>& rows,
                                        const std::filesystem::path& from);
    // How many of the rows name a trace.
    static std::size_t traces(const std::vector<MatrixRow>& rows);
    // The report's files, in place of the earlier run's.
    platform::ErrorOr<void> write(const MatrixReport& report, const Run& run);
    // Where a run's results are, and the one command that opens them.
    static void tell(std::ostream& out, const std::string& folder, std::size_t traces);
    // Text written to a file as the folder's own are, with its folder made.
    static platform::ErrorOr<void> writeFile(const std::filesystem::path& file,
                                             const std::string& text);

  private:
    MatrixResults(std::filesystem::path folder, int lock);

    std::filesystem::path folder_;
    int lock_ = -1;
};

} // namespace sim
