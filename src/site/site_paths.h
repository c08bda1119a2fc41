#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Paths inside the site are relative to its top, with "/" between the parts.
namespace codeglow::site {

/// Appends a path of the site to a link, percent-encoding every byte of its parts but
/// letters, digits and - . _ ~, so no name can end the attribute, start a query or a
/// fragment, or read as a scheme.
void AppendHref(std::string& out, std::string_view path);

/// Appends a file or directory name as page text: < > & " ' as references, and a byte
/// that is not part of valid UTF-8 as U+FFFD.
void AppendNameText(std::string& out, std::string_view name);

/// The number of directories above path in the site ("a/b/c.pas" has two).
std::size_t DepthOf(std::string_view path);

/// "../" once for each level of depth: the way from a page at that depth to the top.
std::string UpToTop(std::size_t depth);

/// The directory part of path ("a/b" of "a/b/c.pas"), or empty at the top.
std::string_view DirectoryOf(std::string_view path);

/// The last part of path ("c.pas" of "a/b/c.pas").
std::string_view NameOf(std::string_view path);

/// The longest file name the site writes, its temporary's ".tmp" included: what every host
/// takes (255 bytes of UTF-8 fit in 255 UTF-16 units).
inline constexpr std::size_t kMaxNameBytes = 255;

/// The name of the page of the source called name: name + ".html", or, where that and its
/// temporary's ".tmp" would pass kMaxNameBytes, the name cut at a character boundary, "~",
/// 16 hex digits of the whole name's hash and ".html". The same on every host.
std::string PageNameOf(std::string_view name);

/// The page's path in the site of the source at path: its directory and PageNameOf.
std::string PagePathOf(std::string_view path);

/// parent + "/" + name, or name when parent is the top.
std::string JoinPath(std::string_view parent, std::string_view name);

}  // namespace codeglow::site
