#include "site/cross_reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace codeglow::site {
namespace {

struct Source {
    std::string path;
    SourceFacts facts;
};

SourceFacts Unit(std::string name, std::vector<UsedName> uses = {},
                 std::vector<IncludeName> includes = {}) {
    return {HeadingKind::Unit, std::move(name), std::move(uses), std::move(includes)};
}

SourceFacts Headless(std::vector<UsedName> uses = {}, std::vector<IncludeName> includes = {}) {
    return {HeadingKind::None, "", std::move(uses), std::move(includes)};
}

// Resolves a tree given in tree order; the page paths each link goes to, "" where plain.
struct Resolved {
    CrossReference reference;
    std::vector<PackedFacts> facts;
    std::vector<TreeSource> tree;
};

Resolved Resolve(const std::vector<Source>& sources) {
    Resolved resolved;
    resolved.facts.reserve(sources.size());
    for (const Source& source : sources) {
        resolved.facts.push_back(PackFacts(source.facts));
        resolved.tree.push_back({source.path, resolved.facts.back().text, true});
    }
    resolved.reference = ResolveTree(resolved.tree);
    return resolved;
}

// The path of the source a link reaches, "" where it reaches none.
std::string PathOf(const Resolved& resolved, std::uint32_t target) {
    return target == kNoTarget ? "" : std::string(resolved.tree[target].path);
}

TEST(PageHref, GoesUpOnlyPastTheDirectoriesThePagesDoNotShare) {
    const struct {
        const char* from;
        const char* to;
        const char* href;
    } cases[] = {
        {"a/b/x.pas", "a/b/y.pas", "y.pas.html"},
        {"a/b/x.pas", "a/b/c/y.pas", "c/y.pas.html"},
        {"a/b/c/x.pas", "a/b/y.pas", "../y.pas.html"},
        {"a/b/x.pas", "a/d/y.pas", "../d/y.pas.html"},
        {"a/bc/x.pas", "a/b/y.pas", "../b/y.pas.html"},  // a shared start is not a directory
        {"a/b/x.pas", "a/bc/y.pas", "../bc/y.pas.html"},
        {"a/b/x.pas", "c/y.pas", "../../c/y.pas.html"},
        {"x.pas", "a/y.pas", "a/y.pas.html"},
        {"a/b/x.pas", "y.pas", "../../y.pas.html"},
        {"x.pas", "y.pas", "y.pas.html"},
        {"a b/x.pas", "a b/c#d/y.pas", "c%23d/y.pas.html"},
        {"a/x.pas", "a/x.pas", "x.pas.html"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageHref(c.from, c.to), c.href) << c.from << " -> " << c.to;
    }
}

TEST(CrossReference, AUnitNameLinksToTheNearestDefinition) {
    const std::vector<Source> sources = {
        {"packages/p/src/p.pas", Unit("P", {{"System", 1, ""}})},
        {"rtl/linux/app.pas", Unit("App", {{"system", 1, ""}})},
        {"rtl/linux/sub/deep.pas", Unit("Deep", {{"SYSTEM", 1, ""}})},
        {"rtl/linux/system.pp", Unit("System")},
        {"rtl/win/system.pp", Unit("system")},
        {"rtl/win/sub/system.pp", Unit("System")},
        {"rtl/win/tool.pas", Unit("Tool", {{"System", 1, ""}, {"Missing", 2, ""}})},
    };
    const Resolved resolved = Resolve(sources);
    struct Case {
        std::size_t from;
        std::string target;
    };
    const Case cases[] = {
        {0, "rtl/linux/system.pp"},  // no directory shared: the first in tree order
        {1, "rtl/linux/system.pp"},  // the same directory
        {2, "rtl/linux/system.pp"},  // rtl/linux shared, not only rtl
        {6, "rtl/win/system.pp"},    // its own directory before the one below it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathOf(resolved, resolved.reference.uses[c.from][0]), c.target)
            << sources[c.from].path;
    }
    EXPECT_EQ(resolved.reference.uses[6][1], kNoTarget);
    // Hrefs lead from the page's directory to the target's page.
    EXPECT_EQ(LinksOf(resolved.tree, resolved.reference, 2).uses,
              (std::vector<std::string>{"../system.pp.html"}));
    EXPECT_EQ(LinksOf(resolved.tree, resolved.reference, 6).uses,
              (std::vector<std::string>{"system.pp.html", ""}));
    EXPECT_EQ(resolved.reference.counts.usesLinked, 4u);
    EXPECT_EQ(resolved.reference.counts.usesPlain, 1u);
    // The index lists every name once with all its definitions, and counts its users.
    ASSERT_EQ(resolved.reference.units.size(), 5u);
    const UnitName& system = resolved.reference.units[3];
    EXPECT_EQ(system.name, "System");
    EXPECT_EQ(system.defined, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(system.users, 4u);
    EXPECT_EQ(resolved.reference.usedBy[3].size(), 3u);
    EXPECT_EQ(resolved.reference.usedBy[4].size(), 1u);
    EXPECT_EQ(resolved.reference.usedBy[5].size(), 0u);
}

TEST(CrossReference, UsesInNamesTheFileAndCircularUsesLinkBothWays) {
    const std::vector<Source> sources = {
        {"a/a.pas", Unit("A", {{"B", 2, ""}})},
        {"a/b.pas", Unit("B", {{"A", 7, ""}})},  // in its implementation: legal and circular
        {"a/main.lpr",
         {HeadingKind::Program,
          "Main",
          {{"Other", 3, "..\\lib\\Other2.PAS"}, {"Gone", 4, "nowhere/gone.pas"}, {"B", 5, ""}},
          {}}},
        {"lib/other.pas", Unit("Other")},
        {"lib/other2.pas", Headless()},  // defines "other2" by its file name
        {"lib/gone.pas", Unit("Gone")},
    };
    const Resolved resolved = Resolve(sources);
    const CrossReference& reference = resolved.reference;
    EXPECT_EQ(PathOf(resolved, reference.uses[0][0]), "a/b.pas");
    EXPECT_EQ(PathOf(resolved, reference.uses[1][0]), "a/a.pas");
    EXPECT_EQ(PathOf(resolved, reference.uses[2][0]), "lib/other2.pas");
    EXPECT_EQ(PathOf(resolved, reference.uses[2][1]), "lib/gone.pas");  // by its name
    ASSERT_EQ(resolved.reference.usedBy[1].size(), 2u);
    EXPECT_EQ(resolved.reference.usedBy[1][0].source, 0u);
    EXPECT_EQ(resolved.reference.usedBy[1][1].line, 5u);
    EXPECT_EQ(resolved.reference.usedBy[0].size(), 1u);
    std::vector<std::string> names;
    for (const UnitName& unit : resolved.reference.units) {
        names.push_back(unit.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "Gone", "Main", "Other", "other2"}));
}

TEST(CrossReference, IncludesAreFoundBesideTheFileThenTheUnitThenByNearness) {
    const std::vector<Source> sources = {
        {"far/far.inc", Headless()},
        {"other/y.inc", Headless()},
        {"src/inc/deeper.inc", Headless({}, {{"y.inc", 1}, {"z", 2}, {"far.inc", 3}})},
        {"src/inc/z.inc", Headless()},
        {"src/u.pas",
         Unit("U", {}, {{"inc\\deeper.inc", 4}, {"%DATE%", 5}, {"none.inc", 6}, {"Y.INC", 7}})},
        {"src/y.inc", Headless()},
        {"src/z.pp", Headless()},
    };
    const Resolved resolved = Resolve(sources);
    const CrossReference& reference = resolved.reference;
    const std::vector<std::string> fromUnit = {"src/inc/deeper.inc", "", "", "src/y.inc"};
    for (std::size_t i = 0; i < fromUnit.size(); ++i) {
        EXPECT_EQ(PathOf(resolved, reference.includes[4][i]), fromUnit[i]) << i;
    }
    // deeper.inc is compiled with src/u.pas: y.inc is beside the unit, not in other/; "z"
    // is z.inc beside deeper.inc before z.pp beside the unit; far.inc only by nearness.
    const std::vector<std::string> fromDeeper = {"src/y.inc", "src/inc/z.inc", "far/far.inc"};
    for (std::size_t i = 0; i < fromDeeper.size(); ++i) {
        EXPECT_EQ(PathOf(resolved, reference.includes[2][i]), fromDeeper[i]) << i;
    }
    EXPECT_EQ(resolved.reference.counts.includesLinked, 5u);
    EXPECT_EQ(resolved.reference.counts.includesPlain, 2u);
    // An include file without a heading defines no unit; a .pp one does, by its name.
    ASSERT_EQ(resolved.reference.units.size(), 2u);
    EXPECT_EQ(resolved.reference.units[0].name, "U");
    EXPECT_EQ(resolved.reference.units[1].name, "z");
}

TEST(CrossReference, APageHashChangesWithItsTargetsAndUsersOnly) {
    const auto hashesOf = [](const std::vector<Source>& sources) {
        const Resolved resolved = Resolve(sources);
        return LinkHashes(resolved.tree, resolved.reference, 4);
    };
    const std::vector<Source> before = {
        {"a/a.pas", Unit("A", {{"B", 2, ""}})},
        {"b/b.pas", Unit("B")},
        {"c/c.pas", Unit("C")},
    };
    const std::vector<std::uint64_t> first = hashesOf(before);
    // A source added before them all moves every index, not a link.
    std::vector<Source> added = before;
    added.insert(added.begin(), {"0/zero.pas", Unit("Zero")});
    const std::vector<std::uint64_t> second = hashesOf(added);
    EXPECT_EQ(second[1], first[0]);
    EXPECT_EQ(second[2], first[1]);
    EXPECT_EQ(second[3], first[2]);
    // A new user changes the page it uses, and only that one.
    std::vector<Source> used = before;
    used[2].facts.uses.push_back({"B", 5, ""});
    const std::vector<std::uint64_t> third = hashesOf(used);
    EXPECT_EQ(third[0], first[0]);
    EXPECT_NE(third[1], first[1]);
    EXPECT_NE(third[2], first[2]);  // it links somewhere now
    // A target found elsewhere changes the page that links to it.
    std::vector<Source> moved = before;
    moved.push_back({"a/b.pas", Unit("B")});
    std::sort(moved.begin(), moved.end(),
              [](const Source& x, const Source& y) { return x.path < y.path; });
    const std::vector<std::uint64_t> fourth = hashesOf(moved);  // a/a, a/b, b/b, c/c
    EXPECT_NE(fourth[0], first[0]);
    EXPECT_NE(fourth[2], first[1]);  // b/b.pas lost its user
}

TEST(CrossReference, ASourceWithoutAPageIsNoTarget) {
    const PackedFacts user = PackFacts(Unit("User", {{"Broken", 1, ""}}));
    const std::vector<TreeSource> tree = {{"broken.pas", {}, false}, {"user.pas", user.text, true}};
    const CrossReference reference = ResolveTree(tree);
    EXPECT_EQ(reference.uses[1][0], kNoTarget);
    ASSERT_EQ(reference.units.size(), 1u);
    EXPECT_EQ(reference.units[0].name, "User");
}

}  // namespace
}  // namespace codeglow::site

namespace codeglow::site {
namespace {

// A unit or include defined for several platforms: code compiled for the target (shared
// code, the target's own directories) takes the target's, never another platform's while
// the target has one; code in another platform's directory takes its own nearest.
TEST(CrossReference, TheTargetChoosesAmongPlatformDirectories) {
    const std::vector<Source> sources = {
        {"packages/p/src/only.pas", Unit("OnlyAmiga", {{"AmigaOnly", 1, ""}})},
        {"packages/p/src/tool.pas",
         Unit("Tool", {{"SysUtils", 1, ""}, {"BaseUnix", 2, ""}, {"Dos", 3, ""}}, {{"os.inc", 4}})},
        {"rtl/amicommon/amigaonly.pas", Unit("AmigaOnly")},
        {"rtl/amicommon/dos.pp", Unit("Dos")},
        {"rtl/amicommon/os.inc", Headless()},
        {"rtl/amicommon/sysutils.pp", Unit("SysUtils", {{"Dos", 1, ""}})},
        {"rtl/beos/baseunix.pp", Unit("BaseUnix")},
        {"rtl/linux/baseunix.pp", Unit("BaseUnix")},
        {"rtl/linux/os.inc", Headless()},
        {"rtl/unix/dos.pp", Unit("Dos", {{"BaseUnix", 1, ""}})},
        {"rtl/unix/sysutils.pp", Unit("SysUtils", {{"BaseUnix", 1, ""}})},
        {"rtl/win/sysutils.pp", Unit("SysUtils", {{"Dos", 1, ""}})},
        {"rtl/win64/os.inc", Headless()},
        {"rtl/win64/dos.pp", Unit("Dos")},
        {"rtl/zz/macosx/graph.pp", Unit("Graph", {{"BaseUnix", 1, ""}})},
    };
    struct Case {
        const char* target;
        std::size_t from;
        std::size_t use;  ///< kIncludes + k for the k-th include
        std::string expected;
    };
    constexpr std::size_t kIncludes = 100;
    const Case cases[] = {
        // Shared code: the target's own, by OS, then OS family, before nearness.
        {"x86_64-linux", 1, 0, "rtl/unix/sysutils.pp"},
        {"x86_64-linux", 1, 1, "rtl/linux/baseunix.pp"},  // never BeOS's, first by path
        {"x86_64-linux", 1, 2, "rtl/unix/dos.pp"},
        {"x86_64-linux", 1, kIncludes + 0, "rtl/linux/os.inc"},
        {"x86_64-win64", 1, 0, "rtl/win/sysutils.pp"},
        {"x86_64-win64", 1, 2, "rtl/win64/dos.pp"},
        {"x86_64-win64", 1, kIncludes + 0, "rtl/win64/os.inc"},
        {"m68k-amiga", 1, 0, "rtl/amicommon/sysutils.pp"},
        {"m68k-amiga", 1, 2, "rtl/amicommon/dos.pp"},
        // The target's family directory takes the target's OS directory.
        {"x86_64-linux", 9, 0, "rtl/linux/baseunix.pp"},
        {"x86_64-linux", 10, 0, "rtl/linux/baseunix.pp"},
        // Another platform's code is compiled for that platform: its own nearest, whatever
        // the target; where several platforms' are as near, which one it takes is not
        // known, and it links to none.
        {"x86_64-linux", 5, 0, "rtl/amicommon/dos.pp"},
        {"x86_64-win64", 5, 0, "rtl/amicommon/dos.pp"},
        {"x86_64-linux", 11, 0, ""},  // rtl/win: Dos of amicommon, unix, win64 as near
        {"x86_64-linux", 14, 0, ""},  // macosx: BaseUnix of beos and linux as near
        // Where only another platform defines it, that is the one.
        {"x86_64-linux", 0, 0, "rtl/amicommon/amigaonly.pas"},
    };
    for (const Case& c : cases) {
        pascal::Target target;
        ASSERT_TRUE(pascal::ParseTarget(c.target, target));
        std::vector<PackedFacts> facts;
        facts.reserve(sources.size());
        std::vector<TreeSource> tree;
        for (const Source& source : sources) {
            facts.push_back(PackFacts(source.facts));
            tree.push_back({source.path, facts.back().text, true});
        }
        const CrossReference reference = ResolveTree(tree, 2, target);
        const std::uint32_t found = c.use >= kIncludes
                                        ? reference.includes[c.from][c.use - kIncludes]
                                        : reference.uses[c.from][c.use];
        EXPECT_EQ(found == kNoTarget ? "" : std::string(tree[found].path), c.expected)
            << c.target << " from " << sources[c.from].path << " #" << c.use;
    }
    // From shared code, only the AmigaOnly use lands in another platform's directory.
    std::vector<PackedFacts> facts;
    std::vector<TreeSource> tree;
    facts.reserve(sources.size());
    for (const Source& source : sources) {
        facts.push_back(PackFacts(source.facts));
        tree.push_back({source.path, facts.back().text, true});
    }
    EXPECT_EQ(ResolveTree(tree, 1).counts.intoOtherPlatforms, 1u);
}

}  // namespace
}  // namespace codeglow::site
