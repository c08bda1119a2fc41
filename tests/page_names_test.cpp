/*
 * Checks how a source path yields the path of its page and the name to display, and how a path is
 * cut into directory, name and extension.
 */
#include "app/page_names.h"

#include <gtest/gtest.h>

#include <string>

namespace codeglow {
namespace {

struct NameCase {
    std::string source;
    std::string page;
    std::string display;
};

TEST(PageNames, DerivesThePageAndTheDisplayNameFromTheSource) {
    const std::string longDirectory = "projects/" + std::string(80, 'd') + "\\sub/";
    // Slash, backslash and drive colon end the directory, and the last dot after them begins the
    // extension. "..\\X.Y.PAS" therefore gives "..\\X.Y.HTM", while the dot in "unit.d/noext"
    // belongs to the directory and ".HTM" is simply appended.
    const NameCase cases[] = {
        {"TEST.PAS", "TEST.HTM", "TEST.PAS"},
        {"C:\\SRC\\Unit1.pas", "C:\\SRC\\Unit1.HTM", "Unit1.pas"},
        {"VERYLONGNAME.PASCAL", "VERYLONGNAME.HTM", "VERYLONGNAME.PASCAL"},
        {"..\\X.Y.PAS", "..\\X.Y.HTM", "X.Y.PAS"},
        {"A:NOEXT", "A:NOEXT.HTM", "NOEXT"},
        {"src/rtl/System.SysUtils.pas", "src/rtl/System.SysUtils.HTM", "System.SysUtils.pas"},
        {"System.Classes.pas", "System.Classes.HTM", "System.Classes.pas"},
        {"DefinedClassesWithAVeryLongName.pp", "DefinedClassesWithAVeryLongName.HTM",
         "DefinedClassesWithAVeryLongName.pp"},
        {"unit.d/noext", "unit.d/noext.HTM", "noext"},
        {"a\\b/c:d.inc", "a\\b/c:d.HTM", "d.inc"},
        {longDirectory + "unit.pas", longDirectory + "unit.HTM", "unit.pas"},
        {"dir/", "dir/.HTM", ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(OutputNameFor(c.source), c.page) << "source: " << c.source;
        EXPECT_EQ(DisplayNameOf(c.source), c.display) << "source: " << c.source;
    }
}

// The directory keeps its last separator and the extension its dot, so joining the three parts
// needs nothing in between.
TEST(SplitPath, PartsJoinToThePathAgain) {
    const PathParts parts = SplitPath("C:\\work/rtl.unix/x.y.pas");
    EXPECT_EQ(parts.directory, "C:\\work/rtl.unix/");
    EXPECT_EQ(parts.name, "x.y");
    EXPECT_EQ(parts.extension, ".pas");
}

}  // namespace
}  // namespace codeglow
