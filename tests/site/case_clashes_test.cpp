/*
 * Checks the function that removes sources whose pages or directories would collide where letter
 * case is ignored. Each test builds a list of sources from plain paths, passes it with a root name
 * and a folding function, and compares both results: the messages returned and the list as the
 * call leaves it. Because the folding is an argument, both kinds of file system can be tested on
 * one machine.
 */
#include "site/case_clashes.h"

#include <gtest/gtest.h>

namespace codeglow::site {
namespace {

// Folds as a system that ignores case would: Lib/x.pas and lib/x.pas both give LIB/X.PAS. Bytes
// outside a to z stay as they are.
std::string UpperAscii(std::string_view path) {
    std::string upper(path);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::string Unfolded(std::string_view path) {
    return std::string(path);
}

struct ClashCase {
    const char* what;
    std::vector<std::string> paths;  ///< sorted, as a walk gives them
    std::vector<std::string> kept;
    std::vector<std::string> messages;
};

std::vector<SourceFile> FilesOf(const std::vector<std::string>& paths) {
    std::vector<SourceFile> files;
    for (const std::string& path : paths) {
        files.push_back({.path = path});
    }
    return files;
}

std::vector<std::string> PathsOf(const std::vector<SourceFile>& files) {
    std::vector<std::string> paths;
    for (const SourceFile& file : files) {
        paths.push_back(file.path);
    }
    return paths;
}

TEST(DropCaseClashes, DropsEverySourceWhosePageOrDirectoryAnotherSpellsOtherwise) {
    const std::string_view page =
        " differ only in letter case, which this system does not tell "
        "apart; neither is published";
    const std::string_view below =
        " differ only in letter case, which this system does not tell "
        "apart; nothing below either is published";
    // In the two-directory case keep.pas sorts between Lib/ and lib/, so the two sides of a clash
    // need not be neighbours; library/z.pas stays, since a shared start is not the same directory.
    const ClashCase cases[] = {
        {"no clash", {"a.pas", "b.pas", "lib/a.pas"}, {"a.pas", "b.pas", "lib/a.pas"}, {}},
        {"two files",
         {"A.pas", "a.pas", "b.pas"},
         {"b.pas"},
         {"tree/A.pas and tree/a.pas" + std::string(page)}},
        {"three files, named against the first",
         {"X/U.PAS", "X/U.pas", "X/u.pas"},
         {},
         {"tree/X/U.PAS and tree/X/U.pas" + std::string(page),
          "tree/X/U.PAS and tree/X/u.pas" + std::string(page)}},
        {"two directories, once for the top of the clash",
         {"Lib/deep/x.pas", "keep.pas", "lib/deep/y.pas", "library/z.pas"},
         {"keep.pas", "library/z.pas"},
         {"tree/Lib and tree/lib" + std::string(below)}},
        {"a directory and the files in it",
         {"Src/a.pas", "src/A.pas"},
         {},
         {"tree/Src and tree/src" + std::string(below)}},
        // Names too long for a page get a hash of the whole name, so their pages differ.
        {"long names",
         {std::string(251, 'N') + ".pas", std::string(251, 'n') + ".pas"},
         {std::string(251, 'N') + ".pas", std::string(251, 'n') + ".pas"},
         {}},
    };
    for (const ClashCase& c : cases) {
        // The call edits the list in place, so each case needs a fresh one, and the kept paths are
        // read only afterwards.
        std::vector<SourceFile> files = FilesOf(c.paths);
        EXPECT_EQ(DropCaseClashes(files, "tree", UpperAscii), c.messages) << c.what;
        EXPECT_EQ(PathsOf(files), c.kept) << c.what;
    }
}

TEST(DropCaseClashes, KeepsEverySourceWhereCaseTellsNamesApart) {
    // With UpperAscii all four would go: two as files, two through their directories.
    std::vector<SourceFile> files = FilesOf({"A.pas", "Lib/x.pas", "a.pas", "lib/y.pas"});
    EXPECT_EQ(DropCaseClashes(files, "tree", Unfolded), std::vector<std::string>{});
    EXPECT_EQ(PathsOf(files),
              (std::vector<std::string>{"A.pas", "Lib/x.pas", "a.pas", "lib/y.pas"}));
}

}  // namespace
}  // namespace codeglow::site
