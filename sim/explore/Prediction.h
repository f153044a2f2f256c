#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sim::explore {

// What the model of the extension expects of the state after one line: the values at places in
// it (JSON Pointers; of an object only the keys given), and the entries arrays gained during the
// line. A place not named is not predicted. Numbers agree within a millionth of their size, as
// levels carried in single precision do.
class Prediction final {
  public:
    // How the state after the line differs from the prediction, at the first place it does.
    struct Mismatch {
        std::string field; // the place, a JSON Pointer
        nlohmann::json expected;
        nlohmann::json actual; // null where the state has nothing there
        std::string expect;    // an expect line that fails where the state differs
    };

    explicit Prediction(const nlohmann::json& before) : before_(before) {}

    void expect(const std::string& pointer, nlohmann::json value);
    // The place is no longer predicted, whatever was said of it before.
    void forget(const std::string& pointer);
    bool predicts(const std::string& pointer) const;
    // The array at the place gains this entry (of an object only the keys given); an entry of
    // nothing gained is one of any value.
    void append(const std::string& pointer, std::optional<nlohmann::json> entry);
    // What the array at the place gains is not predicted.
    void forgetAppended(const std::string& pointer);
    // The array at the place gains nothing but what append names.
    void expectAppended(const std::string& pointer);

    std::optional<Mismatch> compare(const nlohmann::json& after) const;

    // Whether two values agree: numbers within a millionth, objects in the keys of the first.
    static bool agrees(const nlohmann::json& expected, const nlohmann::json& actual);
    // A number as the state shows it: a number, or "nan", "inf", "-inf".
    static std::optional<double> number(const nlohmann::json& value);

  private:
    struct Appended {
        std::string pointer;
        std::vector<std::optional<nlohmann::json>> entries;
        bool known = true;
    };
    Appended& appended(const std::string& pointer);

    const nlohmann::json& before_;
    std::vector<std::pair<std::string, nlohmann::json>> values_;
    std::vector<Appended> appended_;
};

} // namespace sim::explore
