#pragma once

#include <string_view>

namespace codeglow::site {

/// The one stylesheet of a site, in its top directory.
inline constexpr std::string_view kStylesheetName = "codeglow.css";

/// Its text: keywords bold, comments navy italics, strings blue, asm green, on white; a
/// dark variant for readers who ask for one.
extern const std::string_view kStylesheet;

}  // namespace codeglow::site
