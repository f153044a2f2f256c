/*
 * Gathers a matrix run's rows, run facts, pages and traces in one results folder, and reads the
 * rows and run facts back. A writer starts with open(), which vets the folder against the run's
 * inputs and takes a lock that the returned object holds until it is destroyed. keepTraces() then
 * copies the traces in and rewrites each row's trace path, so the report given to write() has to
 * be built from the rows as they stand afterwards. read(), checkFile() and writeFile() are static
 * and work without the lock.
 */
#include <matrix/MatrixResults.h>

#include <matrix/MatrixPage.h>
#include <runner/OutputFile.h>
#include <support/JSONText.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace sim {
namespace {

namespace fs = std::filesystem;

// Shared by traceName and isTrace: a trace written under another extension would no longer be
// found by the next run's clean-up.
constexpr const char* kTraceExtension = ".halviotrace";
// The files write() replaces. open() checks these names against the inputs, so a file added to
// write() belongs here too.
constexpr const char* kOwnFiles[] = {MatrixResults::kRows, MatrixResults::kRun,
                                     MatrixResults::kReport, MatrixResults::kJUnit};

platform::Error systemError(const std::string& what, int error) {
    return platform::Error{what + ": " + std::strerror(error)};
}

// Whether two names lead to one file: the same file where both exist (a link or a second name
// of it included), else the same place once the links on the way are followed.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    // With one of them missing there is no file to compare, so the part that exists is resolved
    // and the rest is normalized. If out links to /data, then out/run.json and /data/run.json both
    // become /data/run.json.
    return fs::weakly_canonical(a, error) == fs::weakly_canonical(b, error);
}

bool isTrace(const fs::directory_entry& entry) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link to a regular file has the type of a link
    // and does not count as a trace.
    return entry.symlink_status(error).type() == fs::file_type::regular &&
           entry.path().extension() == kTraceExtension;
}

// The traces an earlier run left, in traces/ and its folders a script. Only files go: what else
// stands at a trace's name (a link, a folder) is left for the write to refuse by name.
void removeOldTraces(const fs::path& traces) {
    // When traces/ cannot be opened, the error code makes the iterator start at its end and
    // nothing is removed.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(traces, error)) {
        if (isTrace(entry)) {
            fs::remove(entry.path(), error);
            continue;
        }
        // A link to a folder is passed over here, so the removal cannot reach files outside
        // traces/.
        if (entry.symlink_status(error).type() != fs::file_type::directory)
            continue;
        for (const auto& inner : fs::directory_iterator(entry.path(), error))
            if (isTrace(inner))
                fs::remove(inner.path(), error);
        fs::remove(entry.path(), error); // only once it is empty
    }
}

// The folder of a script's traces: the script's file name, made unique among the scripts.
std::string traceFolder(const std::string& script, std::map<std::string, std::string>& folders,
                        std::set<std::string>& taken) {
    // Rows of one script share its folder, so a script seen before gets the same answer without
    // claiming a second name.
    if (auto known = folders.find(script); known != folders.end())
        return known->second;
    std::string name = fs::path(script).filename().string();
    // None of these can name a folder of its own inside traces/: an empty name or "." would be
    // traces/ itself, and ".." its parent.
    if (name.empty() || name == "-" || name == "." || name == "..")
        name = "stdin";
    // Scripts a/boot.txt and b/boot.txt get boot.txt and boot.txt-2. A third whose own name is
    // boot.txt-2 finds that taken and gets boot.txt-2-2, which is why the names given out are
    // checked and not just the scripts' names.
    std::string unique = name;
    for (int n = 2; taken.contains(unique); ++n)
        unique = name + "-" + std::to_string(n);
    taken.insert(unique);
    return folders[script] = unique;
}

// A slash left in the name would split it into folders that nobody makes: "a b/c" becomes a-b_c
// plus the extension.
std::string traceName(const MatrixCombination& combination) {
    std::string name = combination.name();
    std::replace(name.begin(), name.end(), ' ', '-');
    std::replace(name.begin(), name.end(), '/', '_');
    return name + kTraceExtension;
}

// A path as one word for the shell: quoted when it holds anything but plainly safe characters.
std::string shellWord(const std::string& path) {
    if (!path.empty() &&
        path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                               "0123456789_./-+:@%") == std::string::npos)
        return path;
    // Nothing can be escaped inside single quotes, so each quote in the path closes the word, adds
    // an escaped quote and opens it again: it's becomes 'it'\''s'. An empty path becomes '', which
    // still counts as a word.
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace

nlohmann::json MatrixResults::Run::json() const {
    return {{"halvioResults", 1}, {"folder", folder.string()},
            {"shard", shard},     {"seconds", seconds},
            {"jobs", jobs},       {"traces", traces}};
}

// Text that did not parse arrives as a discarded value, which is no object, and gives a default
// Run; a missing key falls back to its default alone.
MatrixResults::Run MatrixResults::Run::of(const nlohmann::json& json) {
    Run run;
    if (!json.is_object())
        return run;
    run.folder = json.value("folder", "");
    run.shard = json.value("shard", "");
    run.seconds = json.value("seconds", 0.0);
    run.jobs = json.value("jobs", 0u);
    run.traces = json.value("traces", "");
    return run;
}

platform::ErrorOr<MatrixResults> MatrixResults::open(const fs::path& folder,
                                                     const std::vector<fs::path>& inputs) {
    std::error_code error;
    const std::string named = "the results folder " + folder.string();
    if (fs::exists(folder, error) && !fs::is_directory(folder, error))
        return platform::Error{named + " is a file, not a folder"};
    // create_directories also returns false when the folders already exist, so only a false with
    // an error set is a failure.
    if (!fs::create_directories(folder / kTraces, error) && error)
        return platform::Error{"cannot make " + named + ": " + error.message()};
    // Making or renaming an entry in a folder needs both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0 ||
        ::access((folder / kTraces).c_str(), W_OK | X_OK) != 0)
        return systemError("cannot write into " + named, errno);
    for (const char* name : kOwnFiles) {
        for (const auto& input : inputs)
            if (sameFile(folder / name, input))
                return platform::Error{named + " would write its " + name + " over " +
                                       input.string() + ", which the run reads"};
        if (fs::is_directory(folder / name, error))
            return platform::Error{(folder / name).string() + " is a folder; " + named +
                                   " writes its " + name + " there"};
    }
    // flock belongs to the open file description, which a child process would inherit; O_CLOEXEC
    // drops it at exec, so a child that outlives this object cannot keep the folder locked.
    const int lock = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock < 0)
        return systemError("cannot open " + named, errno);
    // LOCK_NB makes a second run fail at once instead of waiting for the first to finish.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return platform::Error{"another halvio is writing " + named +
                               "; give this run another --output"};
    }
    return MatrixResults(folder, lock);
}

platform::ErrorOr<void> MatrixResults::checkFile(const std::string& option, const fs::path& file,
                                                 const std::vector<fs::path>& inputs) {
    std::error_code error;
    for (const auto& input : inputs)
        if (sameFile(file, input))
            return platform::Error{option + " " + file.string() + " is " + input.string() +
                                   ", which the run reads: writing it would replace it"};
    if (fs::is_directory(file, error))
        return platform::Error{option + " " + file.string() + " is a folder, not a file"};
    // A bare name such as out.xml has an empty parent path, which stands for the working folder.
    const auto folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    if (!fs::create_directories(folder, error) && error)
        return platform::Error{"cannot make the folder " + folder.string() + " of " + option + " " +
                               file.string() + ": " + error.message()};
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return systemError("cannot write " + option + " " + file.string(), errno);
    return {};
}

platform::ErrorOr<MatrixResults::Kept> MatrixResults::read(const fs::path& folder) {
    std::ifstream rows(folder / kRows);
    if (!rows)
        return platform::Error{"no results of a run in " + folder.string() + " (its " + kRows +
                               " cannot be read)"};
    Kept kept;
    std::size_t number = 0;
    for (std::string line; std::getline(rows, line);) {
        // Blank lines are counted before they are skipped, so the number in an error matches the
        // line an editor shows.
        ++number;
        if (line.empty())
            continue;
        auto row = MatrixReport::rowOf(nlohmann::json::parse(line, nullptr, false));
        if (!row)
            return platform::Error{(folder / kRows).string() + ":" + std::to_string(number) + ": " +
                                   row.error()};
        kept.rows.push_back(std::move(*row));
    }
    // Unlike the rows, run.json may be missing: the text is then empty, does not parse, and leaves
    // the Run at its defaults.
    std::ifstream run(folder / kRun);
    std::string text((std::istreambuf_iterator<char>(run)), {});
    kept.run = Run::of(nlohmann::json::parse(text, nullptr, false));
    return kept;
}

MatrixResults::MatrixResults(fs::path folder, int lock) : folder_(std::move(folder)), lock_(lock) {}

// The moved-from object is left with -1, so its destructor does not close the descriptor and drop
// the lock the new object now holds.
MatrixResults::MatrixResults(MatrixResults&& other) noexcept
    : folder_(std::move(other.folder_)), lock_(std::exchange(other.lock_, -1)) {}

MatrixResults::~MatrixResults() {
    if (lock_ >= 0)
        ::close(lock_);
}

std::vector<std::string> MatrixResults::keepTraces(std::vector<MatrixRow>& rows,
                                                   const fs::path& from) {
    // This comes before any trace is read, so the rows' sources must not be the traces already
    // kept in this folder.
    removeOldTraces(folder_ / kTraces);
    std::map<std::string, std::string> folders;
    std::set<std::string> taken;
    std::vector<std::string> lost;
    for (auto& row : rows) {
        if (row.trace.empty())
            continue;
        const auto source = row.trace.is_absolute() ? row.trace : from / row.trace;
        std::ifstream trace(source, std::ios::binary);
        // Cleared once the source path is worked out, so that every way out below, except a
        // finished copy, leaves the row naming no trace.
        row.trace.clear();
        if (!trace) // a run that ended before it made its trace
            continue;
        const auto folder = folder_ / kTraces / traceFolder(row.script, folders, taken);
        std::error_code error;
        fs::create_directory(folder, error);
        const auto kept = folder / traceName(row.combination);
        const std::string bytes{std::istreambuf_iterator<char>(trace), {}};
        if (auto written = OutputFile::writeWhole(kept, bytes); !written)
            lost.push_back("cannot keep the trace of " + row.combination.name() + " as " +
                           kept.string() + ": " + written.error());
        else
            row.trace = kept.lexically_relative(folder_);
    }
    return lost;
}

std::size_t MatrixResults::traces(const std::vector<MatrixRow>& rows) {
    return static_cast<std::size_t>(std::count_if(
        rows.begin(), rows.end(), [](const MatrixRow& row) { return !row.trace.empty(); }));
}

// The files are replaced one by one, not as a set: if one fails, those before it are already new
// and those after it are still the earlier run's.
platform::ErrorOr<void> MatrixResults::write(const MatrixReport& report, const Run& run) {
    // read() takes one row from each line, so a row's JSON text must hold no line break of its
    // own.
    std::string rows;
    for (const auto& row : report.rows())
        rows += jsonText(MatrixReport::keptJSON(row)) + "\n";
    TRY(writeFile(folder_ / kRows, rows));
    TRY(writeFile(folder_ / kRun, jsonText(run.json()) + "\n"));
    TRY(writeFile(folder_ / kJUnit, report.junit()));
    return writeFile(folder_ / kReport, MatrixPage::html(report));
}

void MatrixResults::tell(std::ostream& out, const std::string& folder, std::size_t traces) {
    out << "results in " << folder << ": " << kReport << ", " << kRows << ", " << kJUnit << " and "
        << traces << (traces == 1 ? " trace" : " traces") << "\nopen them with: halvio show "
        << shellWord(folder) << std::endl;
}

platform::ErrorOr<void> MatrixResults::writeFile(const fs::path& file, const std::string& text) {
    std::error_code error;
    if (auto folder = file.parent_path(); !folder.empty())
        if (!fs::create_directories(folder, error) && error)
            return platform::Error{"cannot make the folder " + folder.string() + ": " +
                                   error.message()};
    if (auto written = OutputFile::writeWhole(file, text); !written)
        return platform::Error{"cannot write " + file.string() + ": " + written.error()};
    return {};
}

} // namespace sim
