/*
 * Checks how <, > and & become character references, with the ";" left out where the text behind
 * allows it, and that this choice looks at the whole text even when only a part of it is written.
 */
#include "codeglow/char_references.h"

#include <gtest/gtest.h>

namespace codeglow {
namespace {

struct EscapeCase {
    std::string_view text;
    std::string_view expected;
};

// A reference gets its ";" only where the text after it would otherwise extend it.
TEST(AppendEscaped, ClosesAReferenceOnlyWhereTheNextTextWouldContinueIt) {
    // HTML has a named reference ltcc; of its own, so "a<cc;" needs the ";" after lt, while
    // "a<cc", with no ";" behind it, does not.
    const EscapeCase cases[] = {
        {"plain text", "plain text"},
        {"a<b", "a&ltb"},
        {"a>b", "a&gtb"},
        {"x&y", "x&#38y"},
        {"a&1", "a&#38;1"},
        {"a&;", "a&#38;;"},
        {"a&x1", "a&#38x1"},
        {"IComparer<T>;", "IComparer&ltT&gt;;"},
        {"a<;", "a&lt;;"},
        {"a<cc;", "a&lt;cc;"},
        {"a<cc", "a&ltcc"},
        {"a<ri;", "a&lt;ri;"},
        {"a<rie;", "a&lt;rie;"},
        {"a<rif;", "a&lt;rif;"},
        {"a<hree;", "a&lt;hree;"},
        {"a<rPar;", "a&lt;rPar;"},
        {"a<rpar;", "a&ltrpar;"},
        {"a>rsim;", "a&gt;rsim;"},
        {"a>reqqless;", "a&gt;reqqless;"},
        {"a>lPar;", "a&gt;lPar;"},
        {"a>hree;", "a&gthree;"},
        {"a<lPar;", "a&ltlPar;"},
        {"<<>>&&", "&lt&lt&gt&gt&#38&#38"},
        {"&", "&#38"},
        {"<", "&lt"},
    };
    for (const EscapeCase& c : cases) {
        std::string out;
        AppendEscaped(out, c.text);
        EXPECT_EQ(out, c.expected) << "text: " << c.text;
    }
}

TEST(AppendEscaped, LooksAheadPastTheEndOfTheRange) {
    std::string out;
    AppendEscaped(out, "a&1", 0, 2);
    EXPECT_EQ(out, "a&#38;");
    out.clear();
    // The last number is an end, not a length: 1 to 2 is the ">" alone, and the ";" at 2 is looked
    // at but not written.
    AppendEscaped(out, "T>;", 1, 2);
    EXPECT_EQ(out, "&gt;");
}

}  // namespace
}  // namespace codeglow
