/*
 * Supplies the fixed HTML around the converted lines, appended to the caller's page text, and the
 * banner line. The head leaves its PRE and TT elements open for the source lines, and the foot
 * closes them, so the two belong in that order around the lines.
 */
#include "app/page_frame.h"

#include "codeglow/ascii_case.h"
#include "codeglow/char_references.h"
#include "common/build_info.h"

namespace codeglow {

namespace {

// Built once: "CODEGLOW <version> - Pascal and Delphi source to HTML converter".
const std::string& BannerText() {
    static const std::string banner = std::string("CODEGLOW ") + std::string(kVersion) +
                                      " - Pascal and Delphi source to HTML converter";
    return banner;
}

void AppendLine(std::string& page, std::string_view text) {
    page += text;
    page += kPageLineEnd;
}

}  // namespace

std::string_view Banner() {
    // The view stays valid after the return because the string behind it is a static local.
    return BannerText();
}

void AppendPageHead(std::string& page, std::string_view displayName) {
    AppendLine(page, "<HTML>");
    AppendLine(page, "<HEAD>");
    page += "<TITLE>Pascal source file: ";
    AppendEscaped(page, LowerAscii(displayName));
    AppendLine(page, "</TITLE>");
    AppendLine(page, "</HEAD>");
    AppendLine(page, "<BODY BGCOLOR=WHITE>");
    AppendLine(page, "<BR>");
    page += "<H1>Pascal source: ";
    // Upper-casing must precede escaping; the other way round "&lt" would become "&LT".
    AppendEscaped(page, UpperAscii(displayName));
    AppendLine(page, "</H1>");
    page += "<PRE><TT>";
}

void AppendPageFoot(std::string& page) {
    AppendLine(page, "</TT></PRE>");
    page += "<HR><FONT SIZE=2>Converted by CODEGLOW ";
    page += kVersion;
    page += " &#169 <A HREF=";
    page += kHomepage;
    page += '>';
    page += kHomepage;
    AppendLine(page, "</A></FONT>");
    AppendLine(page, "</BODY>");
    AppendLine(page, "</HTML>");
}

}  // namespace codeglow
