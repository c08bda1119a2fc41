#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codeglow::site {

/// The heading that names what a source defines.
enum class HeadingKind : std::uint8_t { None, Unit, Program, Library, Package };

/// One name of a uses clause (or of a package's contains or requires clause).
struct UsedName {
    std::string name{};  ///< as written, dotted names whole
    std::uint32_t line = 0;
    std::string inPath{};  ///< the file named by "in '...'", if any

    friend bool operator==(const UsedName&, const UsedName&) = default;
};

/// One include directive that names a file.
struct IncludeName {
    std::string name{};  ///< as written, quotes removed
    std::uint32_t line = 0;

    friend bool operator==(const IncludeName&, const IncludeName&) = default;
};

/// What a source says about the units of the tree, in the order it says it.
struct SourceFacts {
    HeadingKind heading = HeadingKind::None;
    std::string name{};  ///< the heading's name, empty without a heading
    std::vector<UsedName> uses{};
    std::vector<IncludeName> includes{};

    friend bool operator==(const SourceFacts&, const SourceFacts&) = default;
};

/// One entry of a page's outline: a type or a routine and the line it links to.
struct OutlineEntry {
    std::string name{};       ///< with the class prefix for methods: "TList.Add"
    std::string_view kind{};  ///< "class", "record", "procedure", ...
    std::uint32_t line = 0;   ///< the line the entry links to
    bool isType = false;

    friend bool operator==(const OutlineEntry&, const OutlineEntry&) = default;
};

}  // namespace codeglow::site
