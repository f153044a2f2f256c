#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim::explore {

// A value of the settings file, as the state shows it, taken the way the extension takes it:
// a boolean key its truth (a number is true unless zero), a real key its single-precision value,
// "alertStyle" its integer value cut to its low 32 bits. Nothing where the system leaves the
// reading to its implementer (a string, a list, a date, data) or where the state cannot tell the
// kind (a real that is no number shows as the string "nan", as a string would).
class StoredValue final {
  public:
    static std::optional<bool> truth(const nlohmann::json& value);
    static std::optional<float> real(const nlohmann::json& value);
    static std::optional<std::int32_t> integer(const nlohmann::json& value);

    // The value under the key of an object, such as the settings file as the state shows it
    // (null when the file is missing or no dictionary); null when the key is absent. No copy.
    static const nlohmann::json& in(const nlohmann::json& object, std::string_view key);
    static bool present(const nlohmann::json& file, const std::string& key);
};

} // namespace sim::explore
