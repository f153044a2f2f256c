/*
 * Turns command line arguments into a list of scripts. Each argument is sorted into folder,
 * pattern, standard input or plain file, and expand joins the results, dropping repeats; one
 * argument that is refused fails the whole list. grep then narrows such a list by name. An empty
 * path in a script stands for one with no file of its own, such as standard input.
 */
#include <runner/ScriptSet.h>

#include <algorithm>
#include <glob.h>
#include <regex>
#include <set>

namespace sim {
namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".halvio";

bool isPattern(const std::string& argument) {
    return argument.find_first_of("*?[") != std::string::npos;
}

// What one folder holds directly that is a script, in name order.
platform::ErrorOr<ScriptSet::Scripts> folderScripts(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code forms report through error instead of throwing. It is tested before the
    // iterator is used, and again after the loop, so a folder read only in part is refused rather
    // than taken as complete.
    for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator();
         it.increment(error))
        if (it->path().extension() == kExtension && !it->is_directory(error))
            files.push_back(it->path().filename());
    if (error)
        return platform::Error{"cannot read the folder " + folder + ": " + error.message()};
    if (files.empty())
        return platform::Error{"the folder " + folder + " holds no script (*" +
                               std::string(kExtension) + ")"};
    // A directory is listed in no particular order, so the sort is what makes runs repeatable.
    std::sort(files.begin(), files.end());
    ScriptSet::Scripts scripts;
    for (const auto& file : files) {
        // Normalising tidies the shown name: folder "./tests/" with a.halvio gives
        // "tests/a.halvio".
        auto name = (fs::path(folder) / file).lexically_normal();
        scripts.push_back({name.string(), fs::absolute(name)});
    }
    return scripts;
}

// The files a pattern matches, in the order glob sorts them.
platform::ErrorOr<ScriptSet::Scripts> patternScripts(const std::string& pattern) {
    glob_t found{};
    const int result = ::glob(pattern.c_str(), GLOB_MARK, nullptr, &found);
    ScriptSet::Scripts scripts;
    // When glob fails or matches nothing the loop is passed over, and the empty list is refused
    // below. The same refusal meets a pattern that matches folders alone.
    for (std::size_t i = 0; result == 0 && i < found.gl_pathc; ++i) {
        const std::string name = found.gl_pathv[i];
        if (!name.ends_with('/')) // GLOB_MARK marks the folders
            scripts.push_back({name, fs::absolute(name)});
    }
    ::globfree(&found);
    if (scripts.empty())
        return platform::Error{"'" + pattern + "' matches no script"};
    return scripts;
}

platform::ErrorOr<ScriptSet::Scripts> scriptsOf(const std::string& argument) {
    std::error_code error;
    // "-" is ruled out first, so it means standard input even where a folder has that name.
    if (argument != "-" && fs::is_directory(argument, error))
        return folderScripts(argument);
    // A file that exists under the very name wins over the pattern: "a[1].halvio" is taken as that
    // file when it is there.
    if (isPattern(argument) && !fs::exists(argument, error))
        return patternScripts(argument);
    if (argument.empty() || argument == "-")
        return ScriptSet::Scripts{{argument, {}}};
    return ScriptSet::Scripts{{argument, fs::absolute(argument)}};
}

} // namespace

platform::ErrorOr<ScriptSet::Scripts> ScriptSet::expand(const std::vector<std::string>& arguments) {
    Scripts scripts;
    std::set<fs::path> seen;
    for (const auto& argument : arguments) {
        for (auto& script : TRY(scriptsOf(argument))) {
            // Standard input is read once however often it is named; a file by its real path.
            std::error_code error;
            // weakly_canonical resolves links and dots and accepts a missing file, so "a.halvio",
            // "./a.halvio" and a link to it share one key. If it fails, the normalised path serves
            // instead.
            auto key =
                script.path.empty() ? fs::path("-") : fs::weakly_canonical(script.path, error);
            // insert reports whether the key was new, so the first name given for a file is the
            // one kept.
            if (seen.insert(error ? script.path.lexically_normal() : key).second)
                scripts.push_back(std::move(script));
        }
    }
    return scripts;
}

platform::ErrorOr<ScriptSet::Scripts> ScriptSet::grep(const Scripts& scripts,
                                                      const std::string& pattern) {
    std::regex expression;
    try {
        expression = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error& error) {
        return platform::Error{"--grep '" + pattern + "' is no pattern: " + error.what()};
    }
    Scripts picked;
    // The pattern may match anywhere in the name, so "open" picks "tests/open-pane.halvio". Order
    // is kept, and picking nothing is no error here.
    std::copy_if(scripts.begin(), scripts.end(), std::back_inserter(picked),
                 [&](const Script& script) { return std::regex_search(script.name, expression); });
    return picked;
}

} // namespace sim
