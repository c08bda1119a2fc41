#pragma once

namespace codeglow {

/// The lexical state carried from each source line to the next. All flags start false and
/// are never reset during a run, so a comment, string or asm block opened on one line
/// colours the following lines until it is closed.
struct HighlightState {
    bool inBraceComment = false;  ///< inside a "{" comment
    bool inParenComment = false;  ///< inside a "(*" comment
    bool inString = false;        ///< inside a quoted literal
    bool inAsm = false;           ///< inside an asm block
    bool inProperty = false;      ///< inside a property declaration, up to its semicolon

    friend bool operator==(const HighlightState&, const HighlightState&) = default;
};

}  // namespace codeglow
