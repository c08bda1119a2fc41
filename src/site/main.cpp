#include "common/platform.h"
#include "site/site_options.h"
#include "site/site_run.h"

int main(int argc, char** argv) {
    codeglow::platform::InstallBreakHandling();
    codeglow::site::SiteOptions options;
    if (const int status = codeglow::site::ParseSiteOptions(argc, argv, options); status >= 0) {
        return status;
    }
    return codeglow::site::RunSite(options);
}
