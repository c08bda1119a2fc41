/*
 * Compares the HTML that opens and closes a converted page, including line ends, letter case and
 * the escaping of markup in a file name.
 */
#include "app/page_frame.h"

#include <gtest/gtest.h>

namespace codeglow {
namespace {

TEST(PageFrame, HeadShowsTheNameInLowerCaseInTheTitleAndUpperCaseInTheHeading) {
    std::string page;
    AppendPageHead(page, "Unit1.pas");
    EXPECT_EQ(page,
              "<HTML>\r\n<HEAD>\r\n<TITLE>Pascal source file: unit1.pas</TITLE>\r\n</HEAD>\r\n"
              "<BODY BGCOLOR=WHITE>\r\n<BR>\r\n<H1>Pascal source: UNIT1.PAS</H1>\r\n<PRE><TT>");
}

TEST(PageFrame, HeadEscapesMarkupInTheName) {
    std::string page;
    AppendPageHead(page, "<b>&1.pas");
    EXPECT_NE(page.find("<TITLE>Pascal source file: &ltb&gt&#38;1.pas</TITLE>"), std::string::npos);
    // Upper-casing must reach the name without touching the references, so the heading holds
    // "&ltB&gt" and not "&LTB&GT".
    EXPECT_NE(page.find("<H1>Pascal source: &ltB&gt&#38;1.PAS</H1>"), std::string::npos);
}

TEST(PageFrame, FootClosesTheListingAndThePage) {
    std::string page;
    AppendPageFoot(page);
    // The start and the end are compared; the text between them is left open.
    EXPECT_TRUE(page.starts_with("</TT></PRE>\r\n<HR><FONT SIZE=2>Converted by CODEGLOW "));
    EXPECT_TRUE(page.ends_with("</A></FONT>\r\n</BODY>\r\n</HTML>\r\n"));
}

}  // namespace
}  // namespace codeglow
