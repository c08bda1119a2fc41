/*
 * Builds the shared pieces of an HTML page by appending them to a caller's string, so a page is
 * made by calling the start, the body parts and the end in that order. Links are relative: both
 * the stylesheet and the breadcrumbs climb with UpToTop from the page's own depth. The number
 * helpers format without the locale, through std::to_chars.
 */
#include "site/site_html.h"

#include <algorithm>
#include <charconv>

#include "common/build_info.h"
#include "site/site_paths.h"
#include "site/stylesheet.h"

namespace codeglow::site {

void AppendDocumentStart(std::string& out, std::string_view title, std::size_t depth,
                         std::string_view extraHead) {
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    out += "<meta name=\"generator\" content=\"codeglow-site ";
    out += kVersion;
    out += "\">\n";
    // Goes in unchanged, so the caller must pass complete head markup.
    out += extraHead;
    out += "<title>";
    AppendNameText(out, title);
    out += "</title>\n<link rel=\"stylesheet\" href=\"";
    out += UpToTop(depth);
    out += kStylesheetName;
    out += "\">\n</head>\n<body>\n";
}

void AppendBreadcrumbs(std::string& out, std::string_view siteName, std::string_view directory,
                       std::string_view fileName) {
    // Counts the parts of directory: "a/b" gives 2, and the empty top gives 0, which skips the
    // loop below.
    const std::size_t depth = directory.empty() ? 0 : DepthOf(directory) + 1;
    out += "<nav class=\"path\"><a href=\"";
    out += UpToTop(depth);
    out += "index.html\">";
    AppendNameText(out, siteName);
    out += "</a>";
    std::size_t level = 0;
    std::size_t start = 0;
    while (level < depth) {
        // The last part has no slash after it, so npos is cut down to the end of the string.
        const std::size_t slash = std::min(directory.find('/', start), directory.size());
        out += " / <a href=\"";
        // In "a/b", "a" is one level up and "b" is zero levels up.
        out += UpToTop(depth - level - 1);
        out += "index.html\">";
        AppendNameText(out, directory.substr(start, slash - start));
        out += "</a>";
        ++level;
        // After the last part this is one past the end, where substr would throw; the level count
        // ends the loop first.
        start = slash + 1;
    }
    if (!fileName.empty()) {
        out += " / <a href=\"";
        AppendHref(out, PageNameOf(fileName));
        out += "\">";
        AppendNameText(out, fileName);
        out += "</a>";
    }
    out += "</nav>\n";
}

void AppendDocumentEnd(std::string& out) {
    out += "<footer>Made by <a href=\"";
    out += kHomepage;
    out += "\">codeglow-site</a> ";
    out += kVersion;
    out += "</footer>\n</body>\n</html>\n";
}

void AppendCount(std::string& out, std::uint64_t count) {
    // The largest 64-bit count has 20 digits, so to_chars can't run out of room.
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, count);
    const std::size_t length = static_cast<std::size_t>(end - digits);
    for (std::size_t i = 0; i < length; ++i) {
        // A comma goes where a multiple of three digits remains: 1234567 gets one before the 2
        // (six left) and one before the 5 (three left).
        if (i > 0 && (length - i) % 3 == 0) {
            out += ',';
        }
        out += digits[i];
    }
}

void AppendSize(std::string& out, std::uint64_t bytes) {
    static constexpr std::string_view kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
    if (bytes < 1024) {
        AppendCount(out, bytes);
        out += " B";
        return;
    }
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // 4608 bytes start as 4.5 KiB and stay there; 5 MiB is divided once more. TiB is the last
    // unit, so larger values just grow in number.
    while (value >= 1024 && unit + 1 < std::size(kUnits)) {
        value /= 1024;
        ++unit;
    }
    char text[32];
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
    out.append(text, end);
    out += ' ';
    out += kUnits[unit];
}

}  // namespace codeglow::site
