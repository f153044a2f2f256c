/*
 * Measures reached code in two ways. After a session, newlyReached() decodes the raw data files
 * with counters() and compares them with the marks in reached_, without starting a process. For
 * the final figures, report() runs gcov on each folder, merges its JSON into sets of lines and
 * branches, and counts those by deliverable. The static report() neither reads nor changes the
 * marks.
 */
#include <explore/Coverage.h>

#include <support/Spawner.h>

#include <nlohmann/json.hpp>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

namespace sim::explore {
namespace {

// gcov's data files (GCC 12 and later): a header of four words (the magic "gcda", the version,
// the stamp, the checksum), then records of a tag, a length in bytes and the length's bytes. An
// arc counters record holds 64-bit counts; a negative length stands for that many bytes of
// counts that are all zero, and none follow.
constexpr std::uint32_t kDataMagic = 0x67636461;
constexpr std::uint32_t kArcCounters = 0x01a10000;
constexpr std::size_t kHeaderWords = 4;

// Copied with memcpy because the bytes need not be aligned for a 32-bit read. The value is in the
// host's byte order, and the caller makes sure that four bytes are there.
std::uint32_t word(const std::string& bytes, std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

std::string contents(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::filesystem::path> dataFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    // An error ends the walk without being reported: a folder that does not exist yet gives an
    // empty list, and a later error leaves the files found so far.
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator entry(folder, error), end;
         !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".gcda")
            files.push_back(entry->path());
    return files;
}

// gcov's JSON for the data files, one object a line; empty when it cannot run.
std::string runGcov(const std::vector<std::filesystem::path>& files) {
    std::vector<std::string> words = {"gcov", "--json-format", "--stdout",
                                      "--branch-probabilities"};
    for (const auto& file : files)
        words.push_back(file.string());
    std::string text;
    Spawner::Run how;
    how.onOutput = [&](int, std::string_view bytes) { text.append(bytes); };
    const ChildDescriptors descriptors = {ChildDescriptors::kInherit, ChildDescriptors::kPipe,
                                          ChildDescriptors::kNull};
    auto ran = Spawner::run({words, true, descriptors}, how);
    // Output counts only when gcov started and exited with 0; text from a failed run is dropped
    // whole, so that folder adds nothing to the report.
    return ran && ran->execError == 0 && ran->status.exitCode == 0 ? text : std::string();
}

} // namespace

std::vector<std::uint64_t> Coverage::counters(const std::string& bytes) {
    std::vector<std::uint64_t> counts;
    // The size is tested first, so that the magic is read only from a file with a full header of
    // 16 bytes.
    if (bytes.size() < kHeaderWords * 4 || word(bytes, 0) != kDataMagic)
        return counts;
    // Each record needs 8 bytes for its tag and length; a shorter tail ends the loop.
    for (std::size_t at = kHeaderWords * 4; at + 8 <= bytes.size();) {
        const std::uint32_t tag = word(bytes, at);
        const auto length = static_cast<std::int32_t>(word(bytes, at + 4));
        at += 8;
        if (length < 0) {
            // A length of -24 adds three zeros. They hold the places of those counters, so that
            // the ones after them keep the same index from one look to the next.
            if (tag == kArcCounters)
                counts.insert(counts.end(), static_cast<std::size_t>(-(length / 8)), 0);
            continue;
        }
        const auto size = static_cast<std::size_t>(length);
        // A record that runs past the end, as in a file cut short, stops the reading, and the
        // counts before it are kept.
        if (at + size > bytes.size())
            break;
        // The low word comes first: words 5 and 1 make 5 + 4294967296 = 4294967301. Records with
        // other tags are stepped over by their size.
        if (tag == kArcCounters)
            for (std::size_t i = 0; i + 8 <= size; i += 8)
                counts.push_back(word(bytes, at + i) |
                                 static_cast<std::uint64_t>(word(bytes, at + i + 4)) << 32);
        at += size;
    }
    return counts;
}

std::size_t Coverage::newlyReached() {
    std::size_t fresh = 0;
    for (const auto& file : dataFiles(folder_)) {
        const auto counts = counters(contents(file));
        auto& reached = reached_[file.string()];
        // The marks only grow, so a file that reads shorter this time does not lose what was
        // reached before.
        if (reached.size() < counts.size())
            reached.resize(counts.size(), false);
        // With marks {true, false, false} and counts {3, 0, 1} only the third is fresh. A mark is
        // never taken back, so each counter is fresh at most once.
        for (std::size_t i = 0; i < counts.size(); ++i)
            if (counts[i] && !reached[i]) {
                reached[i] = true;
                ++fresh;
            }
    }
    return fresh;
}

std::vector<Coverage::Reached> Coverage::report(const std::vector<std::filesystem::path>& folders,
                                                const std::filesystem::path& sources) {
    // Each deliverable by the folder of its sources: the name of that folder.
    std::vector<std::pair<std::string, std::string>> parts;
    std::ifstream list(sources);
    for (std::string line; std::getline(list, line);)
        if (auto bar = line.find('|'); bar != std::string::npos) {
            // Of "x|/src/tweak" the part is "tweak" and the prefix "/src/tweak/"; the text before
            // the bar is not used. The closing slash keeps files in "/src/tweaks" out of this
            // part.
            const std::filesystem::path folder = line.substr(bar + 1);
            parts.emplace_back(folder.filename().string(), folder.string() + "/");
        }
    // Sets make the union: a line or branch met in several data files or folders counts once, and
    // is reached if it was in one of them.
    std::set<std::pair<std::string, long>> lines, linesReached;
    std::set<std::tuple<std::string, long, std::size_t>> branches, branchesReached;
    for (const auto& folder : folders) {
        // gcov wants the build's notes beside the data: each is where the data file's path,
        // taken out of the folder, says the build put it.
        std::vector<std::filesystem::path> files;
        for (const auto& data : dataFiles(folder)) {
            // For the folder /w/coverage, the data file /w/coverage/build/A.gcda gives
            // /build/A.gcno, which is copied to /w/coverage/build/A.gcno.
            auto built = std::filesystem::path("/") / data.lexically_relative(folder);
            std::error_code error;
            std::filesystem::copy_file(built.replace_extension(".gcno"),
                                       std::filesystem::path(data).replace_extension(".gcno"),
                                       std::filesystem::copy_options::overwrite_existing, error);
            // Data whose notes could not be copied is left out of the gcov run.
            if (!error)
                files.push_back(data);
        }
        if (files.empty())
            continue;
        std::istringstream text(runGcov(files));
        for (std::string line; std::getline(text, line);) {
            // Told not to throw, the parser returns a discarded value for a bad line, which is no
            // object and is skipped.
            auto read = nlohmann::json::parse(line, nullptr, false);
            if (!read.is_object())
                continue;
            for (const auto& file : read.value("files", nlohmann::json::array())) {
                const std::string name = file.value("file", "");
                for (const auto& entry : file.value("lines", nlohmann::json::array())) {
                    const long number = entry.value("line_number", 0L);
                    lines.insert({name, number});
                    if (entry.value("count", 0) > 0)
                        linesReached.insert({name, number});
                    const auto taken = entry.value("branches", nlohmann::json::array());
                    for (std::size_t i = 0; i < taken.size(); ++i) {
                        // A branch has no name of its own, so its position in the line's list
                        // identifies it across data files.
                        branches.insert({name, number, i});
                        if (taken[i].value("count", 0) > 0)
                            branchesReached.insert({name, number, i});
                    }
                }
            }
        }
    }
    std::vector<Reached> reached;
    for (const auto& [part, prefix] : parts) {
        Reached counted{part};
        // A structured binding captured under a name of its own, which Clang before 16 requires.
        auto inPart = [&prefix = prefix](const std::string& file) {
            return file.rfind(prefix, 0) == 0;
        };
        for (const auto& [file, number] : lines) {
            // The comparison adds 1 or 0, so each pass over the sets counts only the files under
            // this part's prefix.
            counted.linesTotal += inPart(file);
            counted.lines += inPart(file) && linesReached.contains({file, number});
        }
        for (const auto& branch : branches) {
            counted.branchesTotal += inPart(std::get<0>(branch));
            counted.branches += inPart(std::get<0>(branch)) && branchesReached.contains(branch);
        }
        // A deliverable for which gcov listed no lines is left out; the others stay in the order
        // of the sources list.
        if (counted.linesTotal)
            reached.push_back(counted);
    }
    return reached;
}

} // namespace sim::explore
