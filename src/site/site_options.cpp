/*
 * Turns the command line into a SiteOptions in two stages. CLI11 first parses everything, writing
 * some values straight into options and others into locals that still need work. Only when the
 * whole line has been accepted are the extensions normalized, the encoding checked and the target
 * parsed, and the first of these to fail ends in UsageError. Since options is filled along the
 * way, its contents count only when ParseSiteOptions returns kGoOn.
 */
#include "site/site_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <thread>

#include "codeglow/ascii_case.h"
#include "common/build_info.h"
#include "site/encoding_guess.h"
#include "site/legacy_decoding.h"
#include "site/source_decoding.h"

namespace codeglow::site {

namespace {

// The exit status for a wrong command line. kGoOn below is negative so that it cannot be mistaken
// for the 0 that --help and --version return.
constexpr int kUsageError = 2;
constexpr int kGoOn = -1;

constexpr std::string_view kShortUsage =
    "usage: codeglow-site [--jobs N] [--extensions LIST] [--legacy-encoding NAME|auto] "
    "[--target CPU-OS] [--quiet] [--no-wait] [--search] [--identifier-links] SOURCE_DIR "
    "OUTPUT_DIR\n"
    "Try 'codeglow-site --help' for more.\n";

int UsageError(std::string_view message) {
    std::cerr << "codeglow-site: " << message << '\n' << kShortUsage;
    return kUsageError;
}

// "pas", ".PAS" and " .pas " all name the extension "pas".
std::vector<std::string> NormalizedExtensions(const std::vector<std::string>& given) {
    // Duplicates are kept: "pas,PAS" gives "pas" twice.
    std::vector<std::string> extensions;
    for (const std::string& raw : given) {
        std::string_view name = raw;
        // Blanks and dots go in any mixture at the front (" ..pas" gives "pas"), but at the back
        // only blanks do, so "pas." keeps its dot.
        while (!name.empty() && (name.front() == ' ' || name.front() == '.')) {
            name.remove_prefix(1);
        }
        while (!name.empty() && name.back() == ' ') {
            name.remove_suffix(1);
        }
        // An entry of nothing but dots and blanks is dropped, so the result can be empty;
        // ParseSiteOptions refuses that.
        if (!name.empty()) {
            extensions.push_back(LowerAscii(name));
        }
    }
    return extensions;
}

// Puts name as the list spells it (CP1252 is windows-1252); what is wrong with it otherwise.
std::string CheckLegacyEncoding(std::string& name) {
    // "auto" is no entry of the encodings' list, so it is handled before the lookup and stays in
    // name as it is.
    if (name == kGuessEncoding) {
        return CanGuessEncoding() ? ""
                                  : "auto is not available in this build (it has no "
                                    "encoding detector); name the encoding instead";
    }
    const LegacyEncoding* encoding = FindLegacyEncoding(name);
    if (encoding == nullptr) {
        return "'" + name + "' is not an encoding codeglow-site reads; it reads " +
               LegacyEncodingNames() + " (see man codeglow-site)";
    }
    // An encoding can be in the list and still lack a table on this host, which is found out here
    // rather than at the first source that needs it.
    if (!HostHasTable(*encoding)) {
        return "this system has no table for " + std::string(encoding->name);
    }
    // The spelling matters later: PublishSite puts it into the key that says whether earlier pages
    // still hold. Left as typed, CP1252 in one run and windows-1252 in the next would have every
    // page written again.
    name = encoding->name;
    return "";
}

}  // namespace

// These are already in the form NormalizedExtensions makes. The help of --extensions spells the
// same list as text, so the two change together.
std::vector<std::string> DefaultExtensions() {
    return {"pas", "pp", "p", "inc", "lpr", "dpr", "dpk"};
}

int ParseSiteOptions(int argc, char** argv, SiteOptions& options) {
    CLI::App app{
        "Publishes the Pascal and Delphi sources of SOURCE_DIR as a browsable web site in "
        "OUTPUT_DIR: one highlighted page per source, an index in every directory. A second "
        "run brings the site up to date, rewriting only what changed.",
        "codeglow-site"};
    app.set_version_flag("--version", "codeglow-site " + std::string(kVersion));
    // "/" begins a path, never an option, on Windows too.
    app.allow_windows_style_options(false);
    std::vector<std::string> extensions = DefaultExtensions();
    // hardware_concurrency may return 0 when the number of cores is unknown; at least one thread
    // is needed.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    // Set before parsing, because CLI11 leaves the variable of an option that is not given
    // untouched.
    options.legacyEncoding = kDefaultLegacyEncoding;
    app.add_option("SOURCE_DIR", options.sourceDir, "The tree of sources")->required();
    app.add_option("OUTPUT_DIR", options.outputDir,
                   "Where the site goes: a new or empty directory, or an earlier site")
        ->required();
    app.add_option("-j,--jobs", jobs, "Files converted at once (default: the number of cores)")
        ->check(CLI::Range(1u, 1024u));
    // A list on the command line replaces the defaults rather than adding to them.
    app.add_option("--extensions", extensions,
                   "The extensions converted, separated by commas, in any letter case")
        ->delimiter(',')
        ->default_str("pas,pp,p,inc,lpr,dpr,dpk");
    app.add_option("--legacy-encoding", options.legacyEncoding,
                   "What a source that is not UTF-8 is read as: one of the encodings that "
                   "'man codeglow-site' lists, or auto to guess per file")
        ->default_str(std::string(kDefaultLegacyEncoding));
    // Kept as text until parsing is over. The default takes the same way through ParseTarget as a
    // given name, so TargetName must yield what ParseTarget accepts.
    std::string target = pascal::TargetName(pascal::kDefaultTarget);
    app.add_option("--target", target,
                   "The platform links are resolved for, as Free Pascal names its targets "
                   "(x86_64-linux, x86_64-win64, i386-go32v2, ...)")
        ->default_str(target);
    app.add_flag("-q,--quiet", options.quiet, "Print errors only");
    app.add_flag("--no-wait", options.noWait,
                 "When another run is publishing OUTPUT_DIR, exit with status 2 at once "
                 "instead of waiting for it");
    bool search = false;
    bool noSearch = false;
    app.add_flag("--search", search,
                 "Give every page and index a search box, and write its data (not yet the "
                 "default: on a large tree it costs time and memory)");
    app.add_flag("--no-search", noSearch,
                 "Leave out the search box and its data (pages and indexes load no script); "
                 "the default");
    app.add_flag("--identifier-links", options.identifierLinks,
                 "Link each name of the code to its declaration, as the compiler resolves it "
                 "for the target (not yet the default: on a large tree it takes several "
                 "times the time and memory)");
    // The help and version exceptions derive from ParseError, so they are caught first; otherwise
    // --help would end as a usage error with status 2. For them app.exit prints the text asked for
    // and returns 0.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        return UsageError(e.what());
    }
    options.jobs = jobs;
    // --no-search wins in whatever order the two flags come.
    options.search = search && !noSearch;
    options.extensions = NormalizedExtensions(extensions);
    if (options.extensions.empty()) {
        return UsageError("--extensions names no extension");
    }
    if (const std::string problem = CheckLegacyEncoding(options.legacyEncoding); !problem.empty()) {
        return UsageError("--legacy-encoding: " + problem);
    }
    if (!pascal::ParseTarget(target, options.target)) {
        return UsageError("--target: '" + target +
                          "' is not a target of Free Pascal 3.2.2 (CPU-OS, such as x86_64-linux "
                          "or i386-win32)");
    }
    return kGoOn;
}

}  // namespace codeglow::site
