#pragma once

// The anchor of each declaration on its page: "d-" and the declaration's name qualified
// by the types and routines it is declared in ("d-TStringList.Add", "d-Parse.Depth"), and
// for the second and later declaration of one such name in one file (overloads, a
// routine's body after its heading) "~2", "~3", ... It does not depend on lines, so a
// line added to a file keeps every link into it, and it cannot be a line's "L12".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pascal/source_model.h"

namespace codeglow::resolve {

/// Each declaration's anchor, in the model's order, end to end: a large unit has a hundred
/// thousand declarations.
struct Anchors {
    std::string text{};
    std::vector<std::uint32_t> starts{};  ///< one per declaration, and the text's end

    std::size_t size() const { return starts.empty() ? 0 : starts.size() - 1; }
    std::string_view operator[](std::size_t d) const {
        return std::string_view(text).substr(starts[d], starts[d + 1] - starts[d]);
    }
    std::size_t bytes() const { return text.capacity() + starts.capacity() * sizeof starts[0]; }
};

/// Each declaration's anchor; empty for one with no name in the text (a function's
/// Result). A unit cut to its interface gives its declarations the anchors the whole unit
/// gives them.
Anchors DeclarationAnchors(const pascal::SourceModel& model);

/// The anchors another unit's names can link to: those of DeclarationAnchors, but none for
/// parameters and results, which only the unit's own code names.
Anchors AnchorsOtherUnitsReach(const pascal::SourceModel& model);

}  // namespace codeglow::resolve
