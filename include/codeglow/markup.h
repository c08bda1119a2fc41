#pragma once

#include <string_view>

namespace codeglow {

/// The texts the converter writes around tokens and for the three bytes with references.
/// One table per kind of page; the scanner and the keyword rules are the same for all.
struct Markup {
    std::string_view commentOpen;
    std::string_view commentClose;
    std::string_view stringOpen;
    std::string_view stringClose;
    std::string_view keywordOpen;
    std::string_view keywordClose;
    std::string_view keywordCloseAsmOpen;  ///< after "asm": the keyword's close, then the asm open
    std::string_view asmCloseKeywordOpen;  ///< before the "end" of an asm block
    std::string_view lessThan;
    std::string_view greaterThan;
    std::string_view ampersand;
    /// False: a reference gets a closing ";" only where the next bytes would continue it.
    /// True: the three texts above are complete references and are written as they are.
    bool completeReferences;
};

/// The classic page: upper-case tags, FONT colours, references without their ";".
inline constexpr Markup kClassicMarkup{
    .commentOpen = "<FONT COLOR=NAVY><I>",
    .commentClose = "</I></FONT>",
    .stringOpen = "<FONT COLOR=BLUE>",
    .stringClose = "</FONT>",
    .keywordOpen = "<B>",
    .keywordClose = "</B>",
    .keywordCloseAsmOpen = "</B><FONT COLOR=GREEN>",
    .asmCloseKeywordOpen = "</FONT><B>",
    .lessThan = "&lt",
    .greaterThan = "&gt",
    .ampersand = "&#38",
    .completeReferences = false,
};

/// HTML5 with CSS classes: k keyword, c comment, s string, a asm block.
inline constexpr Markup kClassMarkup{
    .commentOpen = "<span class=\"c\">",
    .commentClose = "</span>",
    .stringOpen = "<span class=\"s\">",
    .stringClose = "</span>",
    .keywordOpen = "<span class=\"k\">",
    .keywordClose = "</span>",
    .keywordCloseAsmOpen = "</span><span class=\"a\">",
    .asmCloseKeywordOpen = "</span><span class=\"k\">",
    .lessThan = "&lt;",
    .greaterThan = "&gt;",
    .ampersand = "&amp;",
    .completeReferences = true,
};

}  // namespace codeglow
