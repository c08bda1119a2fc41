#pragma once

// The declaration parser: the scopes, declarations and name uses of one Pascal source and
// the files it includes, as Free Pascal would see them (see source_model.h). No I/O: an
// include directive's file comes from the reader the caller gives.

#include <string_view>

#include "pascal/conditionals.h"
#include "pascal/pascal_lexer.h"
#include "pascal/source_model.h"

namespace codeglow::pascal {

struct ParseOptions {
    /// The conditions at the start: the defines and mode of the command line.
    ConditionalState conditions{};
    /// Include files, depth and file limits, the source's own name.
    LexOptions lex{};
};

/// Parses text into model (cleared first; its vectors keep their capacity, so a model
/// reused for many sources allocates little). Never fails: code it cannot place is
/// skipped up to a ";", an "end" or a section word and noted in model.recoveries; what
/// follows the final "end." is not read. text, and every included text, must outlive
/// the model.
void ParseSource(std::string_view text, const ParseOptions& options, SourceModel& model);

/// ParseSource into a new model.
SourceModel ParseSource(std::string_view text, const ParseOptions& options = {});

}  // namespace codeglow::pascal
