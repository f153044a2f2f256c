#pragma once

#include <profile/Release.h>

#include <Device/ErrorOr.h>

#include <optional>
#include <string>
#include <vector>

namespace sim {

// The guard a script line may carry after its command's name, expect@>=9.0: the line runs only
// on devices the guard admits, and elsewhere is skipped. A guard is conditions joined by commas,
// all of which must hold: a comparison with a release (>=9.0, >, <, <=, ==, !=), a range of
// releases with both ends in (8.0-8.4), or an idiom (phone, pad).
class LineGuard final {
  public:
    // The guard written after the @, or what is wrong with it.
    static platform::ErrorOr<LineGuard> parse(const std::string& text);

    // The command's name and the text after its @, when the word carries one.
    struct Split {
        std::string name;
        std::optional<std::string> guard;
    };
    static Split split(const std::string& word);

    bool admits(const Release& release, const std::string& idiom) const;

  private:
    struct Condition {
        std::string op; // a comparison, "range" or "idiom"
        Release release;
        Release high; // a range's upper end
        std::string idiom;
    };
    static platform::ErrorOr<Condition> parseCondition(const std::string& text);

    std::vector<Condition> conditions_;
};

} // namespace sim
