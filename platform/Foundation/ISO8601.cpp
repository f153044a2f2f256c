/*
 * Converts between seconds from 2001-01-01 UTC and a fixed 20-character date text. parse checks
 * the shape and the field ranges and then calls secondsOf, while format splits the seconds into
 * days and a time of day and calls civilFromDays. The two day functions are inverses that count
 * from 1970, so kReferenceDay is taken off in one direction and added in the other.
 */
#include <Foundation/ISO8601.h>

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace platform::ISO8601 {
namespace {

constexpr int64_t kReferenceDay = 11323; // 2001-01-01, in days since 1970-01-01
constexpr int64_t kSecondsPerDay = 86400;

struct Moment {
    int64_t year;
    unsigned month, day, hour, minute, second;
};

constexpr bool isLeap(int64_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

unsigned daysInMonth(int64_t year, unsigned month) {
    constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a civil date, counting in 400-year eras of 146097 days.
constexpr int64_t daysFromCivil(int64_t year, unsigned month, unsigned day) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // falls at the very end.
    year -= month <= 2;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // With months counted from March as 0, (153 * m + 2) / 5 is the number of days before month m:
    // 0 for March, 31 for April, 61 for May.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of days from 0000-03-01, where era 0 starts, to 1970-01-01.
    return era * 146097 + static_cast<int64_t>(dayOfEra) - 719468;
}

Moment civilFromDays(int64_t days) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // The corrections take out leap days so that dividing by 365 gives the right year. The last
    // day of an era, 146096, becomes 146096 - 100 + 4 - 1 = 145999, which is year 399 and not 400.
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    return {static_cast<int64_t>(yearOfEra) + era * 400 + (month <= 2), month, day, 0, 0, 0};
}

constexpr int64_t secondsOf(const Moment& m) {
    return (daysFromCivil(m.year, m.month, m.day) - kReferenceDay) * kSecondsPerDay +
           m.hour * 3600 + m.minute * 60 + m.second;
}

constexpr int64_t kFirstSecond = secondsOf({1, 1, 1, 0, 0, 0});
constexpr int64_t kLastSecond = secondsOf({9999, 12, 31, 23, 59, 59});

// The digits at `at`, which must all be digits, as a number.
std::optional<unsigned> digits(std::string_view text, std::size_t at, std::size_t count) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

} // namespace

std::optional<double> parse(std::string_view text) {
    constexpr std::string_view shape = "0000-00-00T00:00:00Z";
    if (text.size() != shape.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < shape.size(); ++i) {
        // A '0' in the shape marks a place for a digit, which digits() checks below; the other
        // characters must match exactly.
        if (shape[i] != '0' && text[i] != shape[i]) {
            return std::nullopt;
        }
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    // The month's range is tested before daysInMonth uses it as an index, so this order must stay.
    if (!year || !month || !day || !hour || !minute || !second || *year < 1 || *month < 1 ||
        *month > 12 || *day < 1 || *day > daysInMonth(*year, *month) || *hour > 23 ||
        *minute > 59 || *second > 59) {
        return std::nullopt;
    }
    return static_cast<double>(secondsOf({*year, *month, *day, *hour, *minute, *second}));
}

std::optional<std::string> format(double seconds) {
    // Written as a negated range so that NaN also gives nothing. The bounds keep the cast to
    // int64_t in range, and the upper one still admits fractions of the last second.
    if (!(seconds >= static_cast<double>(kFirstSecond) &&
          seconds < static_cast<double>(kLastSecond + 1))) {
        return std::nullopt;
    }
    const auto whole = static_cast<int64_t>(std::floor(seconds));
    // Days rounded down, so that moments before the reference date land on the day they are in.
    const int64_t days = (whole >= 0 ? whole : whole - (kSecondsPerDay - 1)) / kSecondsPerDay;
    // For -1 second, days is (-1 - 86399) / 86400 = -1 and inDay is 86399, which reads 23:59:59 on
    // 2000-12-31.
    const int64_t inDay = whole - days * kSecondsPerDay;
    const Moment m = civilFromDays(days + kReferenceDay);
    const auto second = static_cast<unsigned>(inDay);
    // Room for any unsigned fields, so that the compiler can prove nothing is cut.
    char text[80];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ",
                  static_cast<unsigned>(m.year), m.month, m.day, second / 3600, second / 60 % 60,
                  second % 60);
    return text;
}

} // namespace platform::ISO8601
