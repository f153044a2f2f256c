#include <matrix/MatrixAxis.h>

#include <profile/LineGuard.h>
#include <profile/Release.h>
#include <support/Text.h>

#include <Device/DeviceProfile.h>

#include <algorithm>

namespace sim {
namespace {

using platform::Error;
using platform::ErrorOr;

// A range of releases or a comparison with one, as a guard of a single condition; an idiom
// belongs to the other axis.
ErrorOr<LineGuard> rangeOrComparison(const std::string& item) {
    const bool comparison = item.find_first_of("<>=!") == 0;
    const bool range = item.find('-') != std::string::npos;
    if (!comparison && !range)
        return Error{"'" + item + "' is no release, range (8.0-8.4) or comparison (>=9.0)"};
    auto guard = LineGuard::parse(item);
    if (!guard && range)
        return Error{"'" + item + "' is no range of releases such as 7.0-11.4"};
    if (!guard)
        return Error{"'" + item + "' compares with no release, as >=9.0 or <10 do"};
    return guard;
}

// The values the items picked, in the order of every value there is.
std::vector<std::string> inOrder(const std::vector<std::string>& every,
                                 const std::vector<std::string>& picked) {
    std::vector<std::string> values;
    std::copy_if(every.begin(), every.end(), std::back_inserter(values),
                 [&](const std::string& value) {
                     return std::find(picked.begin(), picked.end(), value) != picked.end();
                 });
    return values;
}

// The releases one item of a list names, in the words a guard takes: a release (9 is 9.0), a
// range with both ends in (8.0-8.4, the ends need not be releases), a comparison (>=9, <10.0),
// or all.
ErrorOr<void> pickReleases(const std::string& item, std::vector<std::string>& picked) {
    const auto every = platform::DeviceProfile::releaseNames();
    if (item == "all") {
        picked.insert(picked.end(), every.begin(), every.end());
        return {};
    }
    if (auto name = Release::tableName(item)) {
        picked.push_back(*name);
        return {};
    }
    if (Release::parse(item))
        return Error{"'" + item + "' is no release; " + Release::tableKnows()};
    auto guard = rangeOrComparison(item);
    if (!guard)
        return Error{guard.error() + "; " + Release::tableKnows()};
    std::size_t before = picked.size();
    for (const auto& name : every)
        if (guard->admits(*Release::parse(name), "phone"))
            picked.push_back(name);
    if (picked.size() == before)
        return Error{"'" + item + "' holds no release; " + Release::tableKnows()};
    return {};
}

const std::vector<std::string> kIdioms = {"phone", "pad"};
const std::vector<std::string> kOrientations = {"1", "2", "3", "4", "5", "6"};

ErrorOr<void> pickIdioms(const std::string& item, std::vector<std::string>& picked) {
    if (item == "all")
        picked.insert(picked.end(), kIdioms.begin(), kIdioms.end());
    else if (item == "phone" || item == "pad")
        picked.push_back(item);
    else
        return Error{"'" + item + "' is no idiom; the idioms are phone and pad"};
    return {};
}

// An orientation, a range of them (2-4) or all.
ErrorOr<void> pickOrientations(const std::string& item, std::vector<std::string>& picked) {
    auto dash = item.find('-');
    std::string first = item == "all" ? "1" : item.substr(0, dash);
    std::string last = item == "all"               ? "6"
                       : dash == std::string::npos ? first
                                                   : item.substr(dash + 1);
    auto from = std::find(kOrientations.begin(), kOrientations.end(), first);
    auto to = std::find(kOrientations.begin(), kOrientations.end(), last);
    if (from == kOrientations.end() || to == kOrientations.end() || to < from)
        return Error{"'" + item + "' is no orientation: 1 to 6, a range such as 1-4, or all"};
    picked.insert(picked.end(), from, to + 1);
    return {};
}

// A list whose items each pick values through the given function.
template <typename Pick>
ErrorOr<MatrixAxis::Values> parseList(const std::string& list,
                                      const std::vector<std::string>& every,
                                      const std::string& what, Pick pick) {
    std::vector<std::string> picked;
    for (const auto& item : splitAt(list, ',')) {
        if (item.empty())
            return Error{"the list of " + what + " '" + list + "' has an empty item"};
        if (auto picking = pick(item, picked); !picking)
            return Error{picking.error()};
    }
    if (picked.empty())
        return Error{"the list of " + what + " is empty"};
    return inOrder(every, picked);
}

} // namespace

ErrorOr<MatrixAxis::Values> MatrixAxis::releases(const std::string& list) {
    return parseList(list, platform::DeviceProfile::releaseNames(), "releases", pickReleases);
}

ErrorOr<MatrixAxis::Values> MatrixAxis::idioms(const std::string& list) {
    return parseList(list, kIdioms, "idioms", pickIdioms);
}

ErrorOr<MatrixAxis::Values> MatrixAxis::orientations(const std::string& list) {
    return parseList(list, kOrientations, "orientations", pickOrientations);
}

} // namespace sim
