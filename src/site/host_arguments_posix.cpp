/*
 * Copies argc entries of argv into owned strings, bytes unchanged.
 */
#include "site/host_arguments.h"

namespace codeglow::site {

std::vector<std::string> ArgumentsInUtf8(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace codeglow::site
