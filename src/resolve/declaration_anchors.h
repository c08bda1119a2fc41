#pragma once

// The anchor of each declaration on its page: "d-" and the declaration's name qualified
// by the types and routines it is declared in ("d-TStringList.Add", "d-Parse.Depth"), and
// for the second and later declaration of one such name in one file (overloads, a
// routine's body after its heading) "~2", "~3", ... It does not depend on lines, so a
// line added to a file keeps every link into it, and it cannot be a line's "L12".

#include <cstdint>
#include <string>
#include <vector>

#include "pascal/source_model.h"

namespace codeglow::resolve {

/// Each declaration's anchor, in the model's order; empty for one with no name in the
/// text (a function's Result). A unit cut to its interface gives its declarations the
/// anchors the whole unit gives them.
std::vector<std::string> DeclarationAnchors(const pascal::SourceModel& model);

}  // namespace codeglow::resolve
