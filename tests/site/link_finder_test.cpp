/*
 * Checks how links are found in Pascal sources and written into their highlighted listings. Some
 * tests hand a source to FindFacts and compare the heading, used names and includes it returns.
 * The outline and link tests instead run the line converter over the source with a LinkFinder
 * riding along, then read what the finder gathered or the listing it wrote. Hrefs reach the finder
 * through a PageLinks whose uses and includes entries are matched by position to the names in the
 * source. The last test ties these paths together on random sources: links must not alter the
 * listing, and both scans must agree on the facts.
 */
#include "site/link_finder.h"

#include <gtest/gtest.h>

#include <string>

#include "codeglow/line_converter.h"
#include "codeglow/markup.h"
#include "common/source_reader.h"
#include "highlight/convert_line_with.h"
#include "pascal/declaration_parser.h"

namespace codeglow::site {
namespace {

TEST(LinkFinder, FindsTheNameOfEveryFormOfIncludeDirective) {
    struct Case {
        std::string_view text;
        std::string_view name;  ///< empty: no include
    };
    // The empty names cover the near misses: the switches {$I+} and {$I-}, %...% values, longer
    // directives that merely start with I, and a blank before the dollar sign. A comment ends at
    // its first closing mark even inside quotes, so 'past}the close' counts as unclosed. A brace
    // does not close a (* comment, which is why a}b is a whole name.
    const Case cases[] = {
        {"{$I defs.inc}", "defs.inc"},
        {"{$i defs}", "defs"},
        {"{$INCLUDE sub/defs.inc}", "sub/defs.inc"},
        {"{$Include   defs.inc   }", "defs.inc"},
        {"{$I 'name with blanks.inc'}", "name with blanks.inc"},
        {"(*$I defs.inc*)", "defs.inc"},
        {"(*$INCLUDE defs.inc *)", "defs.inc"},
        {"{$I ..\\inc\\defs.inc}", "..\\inc\\defs.inc"},
        {"{$I+}", ""},
        {"{$I-}", ""},
        {"{$I %DATE%}", ""},
        {"{$INCLUDE %FPCVERSION%}", ""},
        {"{$IFDEF unix}", ""},
        {"{$IMPLICITEXCEPTIONS OFF}", ""},
        {"{$INLINE ON}", ""},
        {"{ $I defs.inc}", ""},
        {"{$I }", ""},
        {"{$I 'unclosed}", ""},
        {"{$I 'past}the close'}", ""},
        {"(*$I 'past*)the close'*)", ""},
        {"(*$I a}b*)", "a}b"},
    };
    for (const Case& c : cases) {
        std::size_t start = 0;
        std::size_t end = 0;
        const bool found = FindIncludeName(c.text, c.text[0] == '{' ? 0 : 0, start, end);
        // An empty expected name stands for a false result, so one table serves both outcomes.
        EXPECT_EQ(found, !c.name.empty()) << c.text;
        if (found) {
            EXPECT_EQ(c.text.substr(start, end - start), c.name) << c.text;
        }
    }
}

TEST(LinkFinder, ReadsTheHeadingUsesClausesAndIncludesAsTheCompilerDoes) {
    const std::string source =
        "{ unit Fake; uses InComment; }\n"
        "// uses InLineComment;\n"
        "Unit My.Dotted;\n"
        "{$mode objfpc}{$I defs.inc}\n"
        "Interface\n"
        "USES SysUtils, {$ifdef unix} BaseUnix, {$endif}\n"
        "  Local in 'sub\\local.pas', System.Classes;\n"
        "const S = 'uses InString;';\n"
        "implementation\n"
        "uses (*$I more.inc*) Circular;\n"
        "procedure P; begin Writeln('{$I notadirective.inc}'); end;\n"
        "end.\n";
    const SourceFacts facts = FindFacts(source);
    EXPECT_EQ(facts.heading, HeadingKind::Unit);
    EXPECT_EQ(facts.name, "My.Dotted");
    // Each entry is the name, its line counted from 1, and the path after "in", empty if there is
    // none. The line is that of the name, not of the word "uses", so Local is on 7 while its
    // clause starts on 6. BaseUnix counts although a condition surrounds it.
    const std::vector<UsedName> uses = {{"SysUtils", 6, ""},
                                        {"BaseUnix", 6, ""},
                                        {"Local", 7, "sub\\local.pas"},
                                        {"System.Classes", 7, ""},
                                        {"Circular", 10, ""}};
    EXPECT_EQ(facts.uses, uses);
    // more.inc stands between "uses" and the name Circular; the directive is recorded without
    // breaking the clause it interrupts.
    const std::vector<IncludeName> includes = {{"defs.inc", 4}, {"more.inc", 10}};
    EXPECT_EQ(facts.includes, includes);
}

TEST(LinkFinder, ReadsUsesClausesIndentedByTabs) {
    // The scan keeps a tab in the word it is next to ("\tSysUtils"); names are what count.
    const std::string source =
        "unit\tTabbed;\n"
        "interface\n"
        "\tuses\n"
        "\t\tSysUtils,\n"
        "\t\tClasses\t,\tMath;\n"
        "\timplementation\n"
        "\tuses\tStrUtils;\n"
        "end.\n";
    const SourceFacts facts = FindFacts(source);
    EXPECT_EQ(facts.heading, HeadingKind::Unit);
    EXPECT_EQ(facts.name, "Tabbed");
    // Classes has a tab on both sides and Math one before it, yet the names compare equal without
    // them.
    const std::vector<UsedName> uses = {
        {"SysUtils", 4, ""}, {"Classes", 5, ""}, {"Math", 5, ""}, {"StrUtils", 7, ""}};
    EXPECT_EQ(facts.uses, uses);
}

TEST(LinkFinder, ReadsEachBranchOfAUsesClauseThatConditionsSplit) {
    // A branch's ";" ends the clause only where an {$else} or {$elseif} and a unit's name
    // come next: code after the ";", another clause or a routine after the {$else} end it.
    const std::string source =
        "unit Branches;\n"
        "interface\n"
        "uses\n"
        "{$ifdef WINDOWS}\n"
        "  Windows;\n"
        "{$ELSE WINDOWS}\n"
        "  {$ifdef KYLIX} Libc, {$endif}\n"
        "  Types, BaseUnix;\n"
        "{$endif}\n"
        "const C = 1;\n"
        "{$ifdef X} {$else} {$endif}\n"
        "implementation\n"
        "{$IF defined(A)} uses First; (*$elseif defined(B)*) uses Second; {$ENDIF}\n"
        "{$ifdef usenetdb}\nuses netdb;\n{$else}\n{$i resolve.inc}\n{$endif}\n"
        "constructor TResolver.Create(AOwner: TComponent);\n"
        "begin\nend;\n"
        "end.\n";
    const SourceFacts facts = FindFacts(source);
    const std::vector<UsedName> uses = {{"Windows", 5, ""},  {"Libc", 7, ""},   {"Types", 8, ""},
                                        {"BaseUnix", 8, ""}, {"First", 13, ""}, {"Second", 13, ""},
                                        {"netdb", 15, ""}};
    EXPECT_EQ(facts.uses, uses);
    const std::vector<IncludeName> includes = {{"resolve.inc", 17}};
    EXPECT_EQ(facts.includes, includes);
    // If the clause ran on past the {$else}, the constructor would be taken for a used unit; its
    // place in the outline shows that it is still read as a routine.
    const std::vector<OutlineEntry> outline = OutlineOf(ScanSource(source));
    // Stops the test here on a wrong size, because the next line indexes the first entry.
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].name, "TResolver.Create");
}

// A heading counts only as the first code of the source: after a procedure, a later "unit" is
// ignored. A uses clause needs no heading, so a source that starts with one still yields its
// names.
TEST(LinkFinder, KnowsEveryKindOfHeadingAndNoneWhereCodeComesFirst) {
    struct Case {
        std::string_view source;
        HeadingKind heading;
        std::string_view name;
        std::size_t uses;
    };
    // The last column counts names, not clauses. For a package, requires and contains both add to
    // it: rtl, vcl and U1 make 3. The names after exports in a library are not counted.
    const Case cases[] = {
        {"program Hello(input, output);\nuses Crt;\nbegin end.\n", HeadingKind::Program, "Hello",
         1},
        {"library Lib;\nuses A, B;\nexports X;\nend.\n", HeadingKind::Library, "Lib", 2},
        {"package Pkg;\nrequires rtl, vcl;\ncontains U1 in 'u1.pas';\nend.\n", HeadingKind::Package,
         "Pkg", 3},
        // In a unit, "contains" and "requires" are plain identifiers.
        {"unit U;\ninterface\nvar requires: Integer;\nimplementation\nend.\n", HeadingKind::Unit,
         "U", 0},
        {"procedure P;\nbegin\nend;\nunit NotAHeading;\n", HeadingKind::None, "", 0},
        {"uses Windows;\nbegin end.\n", HeadingKind::None, "", 1},
        {"", HeadingKind::None, "", 0},
    };
    for (const Case& c : cases) {
        const SourceFacts facts = FindFacts(c.source);
        EXPECT_EQ(facts.heading, c.heading) << c.source;
        EXPECT_EQ(facts.name, c.name) << c.source;
        EXPECT_EQ(facts.uses.size(), c.uses) << c.source;
    }
}

// The listing of source as a page's scan writes it with finder riding on it, a line feed
// after each line.
std::string ScanWith(std::string_view source, LinkFinder& finder) {
    // The state lives outside the loop because a comment opened on one line may go on into the
    // next.
    SourceReader reader = MakeTextReader(source);
    HighlightState state;
    std::string out;
    std::string_view line;
    while (ReadLine(reader, line) == LineStatus::Line) {
        // The finder is taken by reference and keeps what it gathers, so callers can read its
        // facts or outline once this function has returned.
        ConvertLineWith(line, state, out, kClassMarkup, finder);
        // The same line feed is added whatever ended the line in the source; the plain listing is
        // built the same way, so the two can be compared byte for byte.
        out += '\n';
    }
    return out;
}

// The links of a listing taken out; every link must open and close on one line, never
// inside another.
std::string WithoutLinks(const std::string& linked) {
    // Walks the listing once, dropping each link tag and copying everything else. A flag is enough
    // in place of a depth count, since a second opening while one is open is already a failure.
    std::string stripped;
    bool open = false;
    for (std::size_t i = 0; i < linked.size();) {
        if (linked.compare(i, 3, "<a ") == 0) {
            EXPECT_FALSE(open) << "a link inside a link";
            open = true;
            // Jumps past the whole tag, so href and id attributes vanish with it.
            i = linked.find('>', i) + 1;
        } else if (linked.compare(i, 4, "</a>") == 0) {
            EXPECT_TRUE(open) << "a link closed that was not open";
            open = false;
            i += 4;
        } else {
            // Tested before the character is copied, so a link that spans a line feed is reported
            // at that line feed.
            EXPECT_FALSE(linked[i] == '\n' && open) << "a link open across lines";
            stripped += linked[i++];
        }
    }
    // Catches a link still open when the text ends without another line feed.
    EXPECT_FALSE(open);
    return stripped;
}

// The outline of source as "name kind line" entries.
std::vector<std::string> OutlineText(std::string_view source) {
    // No links are given and the listing is thrown away; only the finder's record matters. The
    // scan must come before OutlineOf, which reads that record.
    LinkFinder finder;
    ScanWith(source, finder);
    std::vector<std::string> entries;
    for (const OutlineEntry& entry : OutlineOf(finder)) {
        entries.push_back(entry.name + " " + std::string(entry.kind) + " " +
                          std::to_string(entry.line));
    }
    return entries;
}

TEST(LinkFinder, OutlinesTypesAndRoutinesEachOnceLinkingToTheirImplementation) {
    const std::string source =
        "unit Shapes;\n"                                                     // 1
        "interface\n"                                                        // 2
        "type\n"                                                             // 3
        "  TShape = class(TObject)\n"                                        // 4
        "    procedure Draw; virtual; abstract;\n"                           // 5
        "    function Area: Double;\n"                                       // 6
        "    class function Make: TShape;\n"                                 // 7
        "  end;\n"                                                           // 8
        "  TPoint = packed record X, Y: Integer; end;\n"                     // 9
        "  TNode = record Next: ^TNode; Inner: record A: Byte; end; end;\n"  // 10
        "  EShape = class(Exception);\n"                                     // 11
        "  TLater = class;\n"                                                // 12
        "  TShapeClass = class of TShape;\n"                                 // 13
        "  TNotify = procedure(Sender: TObject) of object;\n"                // 14
        "  IShape = interface ['{00000000-0000-0000-0000-000000000000}'] procedure X; end;\n"
        "  TList<T> = class procedure Add(const Item: T); end;\n"  // 16
        "function Make(Kind: Integer): TShape;\n"                  // 17
        "operator + (const A, B: TPoint) R: TPoint;\n"             // 18
        "implementation\n"                                         // 19
        "procedure Helper; forward;\n"                             // 20
        "function TShape.Area: Double; begin Result := 0; end;\n"  // 21
        "class function TShape.Make: TShape; begin end;\n"         // 22
        "procedure TList<T>.Add(const Item: T); begin end;\n"      // 23
        "function Make(Kind: Integer): TShape;\n"                  // 24
        "var Callback: procedure;\n"                               // 25
        "begin Helper; end;\n"                                     // 26
        "operator + (const A, B: TPoint) R: TPoint; begin end;\n"  // 27
        "procedure Helper; begin end;\n"                           // 28
        "end.\n";
    // Entries come in the order of the lines they point to. A routine with a body points to the
    // body: Make moves from 17 to 24, Helper from its forward on 20 to 28, Area from 6 to 21. Left
    // out are the class that is only announced, the class reference, the procedural type, the
    // nested record Inner, the procedural variable, and methods without a body here, such as the
    // abstract Draw.
    const std::vector<std::string> expected = {
        "TShape class 4",          "TPoint record 9",         "TNode record 10",
        "EShape class 11",         "IShape interface 15",     "TList<T> class 16",
        "TShape.Area function 21", "TShape.Make function 22", "TList<T>.Add procedure 23",
        "Make function 24",        "+ operator 27",           "Helper procedure 28",
    };
    EXPECT_EQ(OutlineText(source), expected);
}

TEST(LinkFinder, ADeclarationWithoutImplementationLinksToItself) {
    const std::string source =
        "unit Api;\ninterface\nprocedure External1; external 'lib';\n"
        "procedure Implemented;\nimplementation\n{$I api.inc}\nend.\n";
    // Implemented keeps its interface line because its body is not in this text; the include
    // directive is not followed. Unlike a method without a body, a plain routine stays in the
    // outline.
    EXPECT_EQ(OutlineText(source),
              (std::vector<std::string>{"External1 procedure 3", "Implemented procedure 4"}));
}

TEST(LinkFinder, OnlyATypeDeclaredWithItsNameIsOutlined) {
    const std::string source =
        "type\n"
        "  TBytes = packed array[0..3] of Byte;\n"
        "var\n"
        "  R: record A: Byte; end;\n"
        "  P: procedure;\n"
        "  TPacked = packed record B: Byte; end;\n";
    // What counts is the form "name = record". R and P are variables whose types have no name, and
    // an array type is no entry. TPacked is listed although it stands after "var".
    EXPECT_EQ(OutlineText(source), (std::vector<std::string>{"TPacked record 6"}));
}

TEST(LinkFinder, ATypeEndsAtItsEndOrHasNoBody) {
    // Tabs before "end" closed nothing, nor did an external class without a body: every
    // later type was named inside the one before.
    const std::string source =
        "type\n"
        "\tTFirst = record\n"
        "\t\tA: Integer;\n"
        "\tend;\n"
        "\tTSecond = record B: Byte;\tend;\n"
        "\tTThird = class\n"
        "\t\tprocedure Go;\n"
        "\tend;\n"
        "\fTFourth = record C: Byte;\vend;\n"
        // An external class without a body, as the JVM target declares them ahead.
        "  JIFile = class external 'java.io' name 'File';\n"
        "  JLObject = class external 'java.lang' name 'Object' (IComparable) procedure M; end;\n"
        "  TFifth = class external;\n"
        "  TLast = record D: Byte; end;\n";
    // Bare names show that each type was closed before the next began. JIFile and TFifth end at
    // their semicolon, while JLObject, external too, has a body and runs to its "end". Form feed
    // and vertical tab separate words just as tabs do.
    EXPECT_EQ(OutlineText(source),
              (std::vector<std::string>{"TFirst record 2", "TSecond record 5", "TThird class 6",
                                        "TFourth record 9", "JIFile class 10", "JLObject class 11",
                                        "TFifth class 12", "TLast record 13"}));
}

// The listing of source with links given for its uses names and includes.
std::string Linked(std::string_view source, const PageLinks& links) {
    // The finder holds only a pointer to the links, so they must outlive the scan. A temporary
    // PageLinks{} as argument is fine, as it lives until the caller's full expression ends.
    LinkFinder finder{.links = &links};
    return ScanWith(source, finder);
}

TEST(LinkFinder, WritesLinksAroundTheNamesOnlyAndChangesNothingElse) {
    const std::string source =
        "unit U;\n"
        "uses A, B in 'b.pas', C;\n"
        "{$I x&y.inc}(*$I two.inc*)\n"
        "{$I 'with blank.inc'} {$I three.inc}\n";
    // Hrefs are matched by position: the empty second one leaves B plain without shifting C, so a
    // name without a target still needs its entry. The list of includes is one short on purpose.
    const PageLinks links{{"a.pas.html", "", "c.pas.html"},
                          {"x%26y.inc.html", "two.inc.html", "w.html"}};
    const std::string linked = Linked(source, links);
    EXPECT_NE(linked.find("<a href=\"a.pas.html\">A</a>, B <span class=\"k\">in</span>"),
              std::string::npos)
        << linked;
    EXPECT_NE(linked.find("<a href=\"c.pas.html\">C</a>;"), std::string::npos) << linked;
    // The href is written as given, already percent-encoded, while the visible name is escaped as
    // HTML. The link sits inside the comment's span and closes before the brace.
    EXPECT_NE(linked.find("{$I <a href=\"x%26y.inc.html\">x&amp;y.inc</a>}</span>"),
              std::string::npos)
        << linked;
    EXPECT_NE(linked.find("(*$I <a href=\"two.inc.html\">two.inc</a>*)</span>"), std::string::npos)
        << linked;
    // The quotes stay outside the link, which covers only the name.
    EXPECT_NE(linked.find("{$I '<a href=\"w.html\">with blank.inc</a>'}"), std::string::npos)
        << linked;
    // No href for the fourth include: it stays plain.
    EXPECT_NE(linked.find("{$I three.inc}"), std::string::npos) << linked;

    // Without links the converter writes exactly what it writes for any page.
    std::string plain;
    {
        SourceReader reader = MakeTextReader(source);
        HighlightState state;
        std::string_view line;
        while (ReadLine(reader, line) == LineStatus::Line) {
            ConvertLine(line, state, plain, kClassMarkup);
            plain += '\n';
        }
    }
    // Two separate checks: a finder with no links adds nothing, and one with links adds nothing
    // but the links.
    EXPECT_EQ(Linked(source, PageLinks{}), plain);
    EXPECT_EQ(WithoutLinks(linked), plain);
}

// Random sources made of the tokens that change what the finder does: whatever links it is
// given (uses names, includes, and the names of the code where the parser finds them), the
// listing with its links taken out is the plain listing, and every link closes.
TEST(LinkFinder, LinksNeverChangeTheListingOfRandomSources) {
    // Lone quotes, braces and comment openers leave constructs unclosed, which may then run over
    // line ends. Tokens without a trailing blank can fuse with the next one into a new word, such
    // as "A" and "end" into "Aend".
    static constexpr std::string_view kTokens[] = {
        "uses ",     "Unit ",   "program ",   "in ",
        "'a.pas'",   "'",       ",",          ";",
        " ",         "\n",      "{$I x.inc}", "{$i '",
        "(*$I y*)",  "{",       "}",          "(*",
        "*)",        "//",      "A",          "B.C",
        "end",       "asm ",    "&",          "<",
        "class",     "= ",      "procedure ", "T.M",
        "(",         ")",       "interface ", "implementation ",
        "forward",   "record ", "\r\n",       "package ",
        "contains ", "\t",      "var ",       "X: T;"};
    // A fixed seed gives the same sources on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the shift drops the low bits, which in such a generator
    // repeat after short periods.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Counts links over all rounds; without the check at the end, the test could pass while
    // linking no identifiers at all.
    std::size_t identifiers = 0;
    for (int round = 0; round < 400; ++round) {
        std::string source;
        const int tokens = 1 + static_cast<int>(next() % 60);
        for (int i = 0; i < tokens; ++i) {
            source += kTokens[next() % std::size(kTokens)];
        }
        // The facts come first because the two href lists must have one entry for each name found.
        const SourceFacts facts = FindFacts(source);
        PageLinks links;
        for (std::size_t k = 0; k < facts.uses.size(); ++k) {
            // About one name in three gets an empty href, so linked and plain names are mixed.
            links.uses.push_back(next() % 3 == 0 ? "" : "u" + std::to_string(k) + ".html");
        }
        for (std::size_t k = 0; k < facts.includes.size(); ++k) {
            links.includes.push_back(next() % 3 == 0 ? "" : "i" + std::to_string(k) + ".html");
        }
        // Names of the code linked where the declaration parser finds them, declaring ones
        // with anchors: dotted names and names beside tabs are written part by part.
        const pascal::SourceModel model = pascal::ParseSource(source);
        for (const pascal::Reference& ref : model.references) {
            // Names from the uses clauses already get their hrefs through links.uses, so unit
            // names are skipped here to keep two links off one name. The random draw stands last:
            // it is made only for names that pass the other conditions, and takes about three in
            // four.
            if (ref.pos.file == 0 && (ref.flags & pascal::kActive) != 0 &&
                (ref.flags & (pascal::kInactiveCode | pascal::kEscaped)) == 0 &&
                ref.context != pascal::RefContext::UnitName && next() % 4 != 0) {
                const bool declaring = ref.reach == pascal::Reach::Declaring;
                // All hrefs and ids share one string, and a link stores offsets into it. Offsets
                // stay valid when the string grows and moves, which pointers into it would not.
                std::string& texts = links.identifierTexts.text;
                const std::string n = std::to_string(links.identifiers.size());
                IdentifierLink link{ref.pos.line, ref.pos.column,
                                    static_cast<std::uint32_t>(ref.name.size())};
                // If the first link declares its name, the text becomes "#n0d-n0": the href is at
                // 0 with size 3, the id at 3 with size 4, and the next link's href starts at 7.
                link.hrefAt = static_cast<std::uint32_t>(texts.size());
                texts += "#n" + n;
                link.hrefSize = static_cast<std::uint32_t>(texts.size()) - link.hrefAt;
                if (declaring) {
                    link.idAt = static_cast<std::uint32_t>(texts.size());
                    texts += "d-n" + n;
                    link.idSize = static_cast<std::uint32_t>(texts.size()) - link.idAt;
                }
                links.identifiers.push_back(link);
            }
        }
        identifiers += links.identifiers.size();
        // A new finder for each round, since its facts are compared below and must hold this
        // source's alone.
        LinkFinder finder{.links = &links};
        EXPECT_EQ(WithoutLinks(ScanWith(source, finder)), Linked(source, PageLinks{})) << source;
        // The facts of the page's own scan are those of the facts scan.
        EXPECT_EQ(finder.facts, facts) << source;
    }
    EXPECT_GT(identifiers, 100u) << "the sources gave the parser too few names to link";
}

}  // namespace
}  // namespace codeglow::site
