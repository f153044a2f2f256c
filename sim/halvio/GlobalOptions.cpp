/*
 * Binds halvio's own options to the fields of GlobalOptions, which CLI11 fills when it parses the
 * command line, so the object must outlive that parse.
 */
#include <halvio/GlobalOptions.h>

#include <runner/CommandLine.h>

namespace sim {

void GlobalOptions::add(CLI::App& app) {
    app.set_version_flag("--version", "halvio " HALVIO_VERSION, "the version of halvio");
    // Every subcommand takes the flag as it stands here when it is added.
    app.set_help_flag("-h,--help", "what halvio help shows: the usage, options and examples");
    // The fields are bound by reference; an option that is not given leaves its field at the
    // default from the header, such as 5 seconds for the request time.
    app.add_option("--root", root,
                   "the device root, a folder: created if missing and kept afterwards")
        ->type_name("DIR");
    app.add_option("--package", package,
                   "the Debian package the first boot installs; the default is halvio's own")
        ->type_name("FILE");
    sim::CommandLine::seconds(
        app.add_option("--request-timeout", requestTimeout,
                       "seconds a process of the device may take over one request before it is "
                       "killed as hung"))
        ->type_name("SECONDS")
        ->capture_default_str();
    app.add_flag("--json", json, "every answer one JSON object a line on standard output");
    // The transform stores the listed spelling whatever case was typed: "springboard" becomes
    // "SpringBoard".
    app.add_option("--debug-host", debugHost,
                   "SpringBoard or Settings waits for a debugger, with no request time limit")
        ->type_name("PROCESS")
        ->transform(CLI::IsMember({"SpringBoard", "Settings"}, CLI::ignore_case));
}

} // namespace sim
