/*
 * Turns a JSON value into a truth, a float or a 32-bit integer, or into nothing where its kind
 * allows no such reading. The lookups by key treat a file that is no object as one without the
 * key, so what they return can go straight into a reading.
 */
#include <explore/StoredValue.h>

#include <cmath>

namespace sim::explore {
namespace {

// 2 to the 31st: a real whose integer value lies beyond it has no low 32 bits the system names.
constexpr double kInt32Bound = 2147483648.0;

} // namespace

std::optional<bool> StoredValue::truth(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() != 0;
    if (value.is_number_integer())
        return value.get<std::int64_t>() != 0;
    if (value.is_number_float())
        return value.get<double>() != 0;
    return std::nullopt;
}

std::optional<float> StoredValue::real(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1.0f : 0.0f;
    // nlohmann counts an unsigned number as an integer too, so this test comes first: 2 to the
    // 63rd read as int64_t would turn negative.
    if (value.is_number_unsigned())
        return static_cast<float>(static_cast<double>(value.get<std::uint64_t>()));
    if (value.is_number_integer())
        return static_cast<float>(static_cast<double>(value.get<std::int64_t>()));
    if (value.is_number_float())
        return static_cast<float>(value.get<double>());
    return std::nullopt;
}

std::optional<std::int32_t> StoredValue::integer(const nlohmann::json& value) {
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    // Going through unsigned types keeps the low 32 bits here and below: 4294967298 gives 2, and
    // -1 stays -1.
    if (value.is_number_unsigned())
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value.get<std::uint64_t>()));
    if (value.is_number_integer())
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(value.get<std::int64_t>())));
    if (value.is_number_float()) {
        const double real = value.get<double>();
        // The cast cuts toward zero, so 2.9 gives 2; a NaN fails the comparison and gives nothing.
        if (std::fabs(real) < kInt32Bound)
            return static_cast<std::int32_t>(real);
    }
    return std::nullopt;
}

const nlohmann::json& StoredValue::in(const nlohmann::json& file, std::string_view key) {
    static const nlohmann::json none;
    if (!file.is_object())
        return none;
    auto found = file.find(key);
    return found == file.end() ? none : *found;
}

bool StoredValue::present(const nlohmann::json& file, const std::string& key) {
    return file.is_object() && file.contains(key);
}

} // namespace sim::explore
