#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The parts every page and index of the site shares.
namespace codeglow::site {

/// Appends the page up to and including "<body>": doctype, charset, viewport, title,
/// the stylesheet linked from depth levels below the top, and any extra head lines.
void AppendDocumentStart(std::string& out, std::string_view title, std::size_t depth,
                         std::string_view extraHead = {});

/// Appends the way to a page as links: the site's top (named siteName), then each part of
/// directory (where the page stands, empty at the top), each linking to its index,
/// then fileName, if any, linking to its own page.
void AppendBreadcrumbs(std::string& out, std::string_view siteName, std::string_view directory,
                       std::string_view fileName);

/// Appends the foot and closes the page.
void AppendDocumentEnd(std::string& out);

/// 1234567 as "1,234,567".
void AppendCount(std::string& out, std::uint64_t count);

/// A size in bytes as "812 B", "4.5 KiB", "12.3 MiB" or "1.2 GiB".
void AppendSize(std::string& out, std::uint64_t bytes);

}  // namespace codeglow::site
