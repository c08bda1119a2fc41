#pragma once

#include "site/site_options.h"

namespace codeglow::site {

/// Publishes options.sourceDir as a site in options.outputDir, or brings an earlier site
/// there up to date. Returns the exit status: 0 when every page was written or was already
/// up to date, 1 when a source could not be read or a file of the site could not be
/// written (every other page is still written), 2 when the output directory is refused,
/// 255 after Ctrl-C.
int RunSite(const SiteOptions& options);

}  // namespace codeglow::site
