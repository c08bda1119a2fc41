#pragma once

// A check that a SourceModel holds together: for tests, fuzzers and callers that want to
// trust a model before following its indexes.

#include <string>

#include "pascal/source_model.h"

namespace codeglow::pascal {

/// The first way model does not hold together, or "" when it does: every index in range
/// (a scope's parent and a reference's base earlier than itself), every name a view into
/// its file's text at its position (implicit names apart), every list inside lists.
std::string ModelProblem(const SourceModel& model);

}  // namespace codeglow::pascal
