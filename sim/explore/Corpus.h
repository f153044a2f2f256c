#pragma once

#include <explore/SessionGenerator.h>

#include <Device/ErrorOr.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sim::explore {

// The sessions that reached code no session before them had, kept to be changed into new ones as
// a fuzzer changes the inputs of its corpus: a line left out, a line copied in from another kept
// session, two lines swapped, a number changed, another release. Given a folder, it starts from
// the scripts there and writes each session it keeps there as a script, so that a later run
// starts from what this one reached.
class Corpus final {
  public:
    // Kept in memory only when the folder is empty.
    explicit Corpus(std::filesystem::path folder = {});

    // Reads the folder's scripts; the reason when the folder cannot be read.
    platform::ErrorOr<void> load();
    bool empty() const { return sessions_.empty(); }
    std::size_t size() const { return sessions_.size(); }
    std::size_t loaded() const { return loaded_; }

    // Keeps the session, and writes it into the folder, by a name its lines give it; the reason
    // when it could not be written.
    platform::ErrorOr<void> keep(const Session& session);
    // A new session from a kept one, by the seed; `releases` are those a session may take.
    Session mutant(std::uint64_t seed, const std::vector<std::string>& releases) const;

    // A session as a script, and read back from one: its setup up to boot, its actions after;
    // nothing for a script without a boot.
    static std::string script(const Session& session);
    static std::optional<Session> read(const std::string& text);

  private:
    std::filesystem::path folder_;
    std::vector<Session> sessions_;
    std::size_t loaded_ = 0;
};

} // namespace sim::explore
