#include "listing_decoder.h"

#include <gtest/gtest.h>

namespace codeglow::test {
namespace {

struct DecodeCase {
    std::string_view html;
    bool readsBack;
    std::string_view text;
};

// The decoder is the oracle of the fuzzer and the random-input tests: it must accept what a
// browser reads as the source and reject what it misreads.
TEST(DecodeListing, ReadsReferencesAsABrowserDoes) {
    const DecodeCase cases[] = {
        {"a&#38;1", true, "a&1"},
        {"a&#381", false, ""},
        {"x&#38y", true, "x&y"},
        {"T&ltS&gt;;", true, "T<S>;"},
        {"a&lt;cc;", true, "a<cc;"},
        {"a&ltcc;", false, ""},
        {"a&gtrsim;", false, ""},
        {"a&ltri", true, "a<ri"},
        {"a&amp;b", false, ""},
        {"a&b", false, ""},
        {"<B>end</B><FONT COLOR=GREEN>x</FONT>", true, "endx"},
        {"<FONT COLOR=NAVY><I>{x}</I></FONT>", true, "{x}"},
        {"<I>x</I>", false, ""},
        {"<FONT COLOR=RED>", false, ""},
        {"a<b", false, ""},
    };
    for (const DecodeCase& c : cases) {
        std::string text;
        std::string problem;
        EXPECT_EQ(DecodeListing(c.html, text, problem), c.readsBack) << c.html << ": " << problem;
        if (c.readsBack) {
            EXPECT_EQ(text, c.text) << c.html;
        }
    }
}

}  // namespace
}  // namespace codeglow::test
