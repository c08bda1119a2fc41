#pragma once

#include <string>
#include <vector>

#include "pascal/target.h"

namespace codeglow::site {

/// How a site is published.
struct SiteOptions {
    std::string sourceDir;
    std::string outputDir;
    std::vector<std::string> extensions;  ///< lower case, without the dot
    std::string legacyEncoding;           ///< a name of legacy_encodings.h's list, or "auto"
    unsigned jobs = 1;
    bool quiet = false;
    bool noWait = false;  ///< refuse at once when another run holds the site
    pascal::Target target = pascal::kDefaultTarget;  ///< what links are resolved for
    bool search = false;           ///< write the search box's script and data (--search)
    bool identifierLinks = false;  ///< link names to their declarations (--identifier-links)
};

/// The extensions converted when none are given.
std::vector<std::string> DefaultExtensions();

/// Reads the command line into options. Returns -1 when the run should go on; otherwise
/// the exit status, after --help or --version (0) or a usage error (2), whose message and a
/// short usage are on standard error.
int ParseSiteOptions(int argc, char** argv, SiteOptions& options);

}  // namespace codeglow::site
