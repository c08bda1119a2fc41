#include <cstdlib>  // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <string>
#include <vector>

#include "common/platform.h"
#include "site/host_arguments.h"
#include "site/site_options.h"
#include "site/site_run.h"

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Large buffers come from the system and go back to it when freed; without this glibc
    // raises the threshold after the first large free, and each thread's heap keeps the
    // largest file it has converted. Below a MiB they come from the heaps: each block the
    // system maps is faulted in page by page and unmapped with every core's TLB flushed,
    // and with identifier links the threads' parses made nearly a million such faults.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    // Fixing the threshold above also fixes the trim threshold at 128 KiB: each thread's heap
    // then gives its top back, and takes it again, for nearly every file, and each of those
    // flushes every core's TLB. A few MiB kept at each heap's top saves that churn.
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
    codeglow::platform::InstallBreakHandling();
    std::vector<std::string> arguments = codeglow::site::ArgumentsInUtf8(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    codeglow::site::SiteOptions options;
    const int count = static_cast<int>(arguments.size());
    if (const int status = codeglow::site::ParseSiteOptions(count, pointers.data(), options);
        status >= 0) {
        return status;
    }
    return codeglow::site::RunSite(options);
}
