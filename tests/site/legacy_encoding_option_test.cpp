// --legacy-encoding as the command line reads it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "site/encoding_guess.h"
#include "site/site_options.h"

namespace codeglow::site {
namespace {

// The status is whatever ParseSiteOptions returned: the tests expect -1 where the encoding is
// accepted and 2 where it is refused.
struct Parsed {
    int status = 0;
    SiteOptions options;
    std::string errors;
};

Parsed Parse(std::string_view encoding) {
    std::vector<std::string> arguments = {"codeglow-site", "--legacy-encoding",
                                          std::string(encoding), "src", "site"};
    // The pointers lead into the strings of arguments, so that vector must be complete before this
    // loop and must outlive the call; adding an argument later could move the strings and leave
    // argv dangling.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    Parsed parsed;
    // The capture has to start before the options are read and be collected right after, since
    // GetCapturedStderr also ends it and gives stderr back to the test run.
    testing::internal::CaptureStderr();
    parsed.status = ParseSiteOptions(static_cast<int>(argv.size()), argv.data(), parsed.options);
    parsed.errors = testing::internal::GetCapturedStderr();
    return parsed;
}

struct NameCase {
    std::string_view given;
    std::string_view kept;
};

TEST(LegacyEncodingOption, KeepsTheListsNameForWhatWasGiven) {
    const NameCase cases[] = {
        {"windows-1252", "windows-1252"}, {"CP1252", "windows-1252"},
        {"Latin1", "iso-8859-1"},         {"KOI8-R", "koi8-r"},
        {"Shift_JIS", "shift_jis"},       {"cp936", "gbk"},
    };
    for (const NameCase& c : cases) {
        const Parsed parsed = Parse(c.given);
        EXPECT_EQ(parsed.status, -1) << c.given << ": " << parsed.errors;
        EXPECT_EQ(parsed.options.legacyEncoding, c.kept);
    }
}

TEST(LegacyEncodingOption, RefusesANameOutsideTheListAndNamesTheList) {
    for (const std::string_view name : {"no-such-encoding", "UTF-8", "iso-8859-16", "EUC-JP"}) {
        const Parsed parsed = Parse(name);
        EXPECT_EQ(parsed.status, 2) << name;
        EXPECT_NE(parsed.errors.find("'" + std::string(name) + "' is not an encoding"),
                  std::string::npos)
            << parsed.errors;
        // Two neighbouring names in list order are enough to show that the message quotes the list
        // and not just the refused name.
        EXPECT_NE(parsed.errors.find("windows-1250, windows-1251"), std::string::npos);
        EXPECT_NE(parsed.errors.find("man codeglow-site"), std::string::npos);
    }
}

TEST(LegacyEncodingOption, TakesAutoOnlyWhereTheBuildCanGuess) {
    const Parsed parsed = Parse("auto");
    // A plain if, not #if, so both branches compile in either kind of build and the macro must
    // expand to a value even where guessing is left out.
    if (CODEGLOW_HAVE_UCHARDET) {
        EXPECT_EQ(parsed.status, -1) << parsed.errors;
        EXPECT_EQ(parsed.options.legacyEncoding, "auto");
    } else {
        EXPECT_EQ(parsed.status, 2);
        EXPECT_NE(parsed.errors.find("auto is not available in this build"), std::string::npos)
            << parsed.errors;
    }
}

}  // namespace
}  // namespace codeglow::site
