#pragma once

#include <string>
#include <string_view>

#include "site/source_facts.h"

namespace codeglow::site {

/// What a source says about units, packed as the manifest's lines for it: the run keeps
/// this of every source of the tree from start to end, in about the room the text takes,
/// and writes it to the manifest as it is.
struct PackedFacts {
    std::string text{};

    friend bool operator==(const PackedFacts&, const PackedFacts&) = default;
};

/// facts packed: a "heading", "uses" and "include" line for each, in their order.
PackedFacts PackFacts(const SourceFacts& facts);

/// The facts packed in packed; false, with facts as far as read, when a line is not one.
bool UnpackFacts(std::string_view packed, SourceFacts& facts);

/// How many uses names packed holds, counted without unpacking them.
std::size_t UsesCountOf(std::string_view packed);

/// The heading kind and name alone, read from the first line without unpacking the rest.
HeadingKind HeadingOf(std::string_view packed, std::string& name);

/// Reads one fact line ("heading unit Name", "uses 3 SysUtils", "include 9 x.inc") into
/// facts; false when line is none.
bool ParseFactLine(std::string_view line, SourceFacts& facts);

}  // namespace codeglow::site
