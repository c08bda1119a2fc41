#pragma once

#include <string>
#include <string_view>

namespace codeglow::test {

/// Reads converted listing text back as a browser shows it: removes the converter's own
/// tags and decodes its character references by HTML's rules (closing ";" optional, the
/// longest entity name wins). Returns false with a reason for a "<" that begins none of the
/// converter's tags, an "&" that begins none of its references, or a reference that a
/// browser would read as some other character (such as "&#381" or "&ltcc;").
bool DecodeListing(std::string_view html, std::string& text, std::string& problem);

}  // namespace codeglow::test
