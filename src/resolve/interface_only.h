#pragma once

// What other units see of a unit: its model cut to the interface part, with the names it
// keeps copied out of the source texts, so that the texts (and the implementation, most
// of a unit) can be let go while the units that use it are resolved.

#include <cstddef>
#include <string>

#include "pascal/source_model.h"

namespace codeglow::resolve {

/// Cuts model to its interface part (a source without one is left whole) and points every
/// name it keeps into names, which must outlive it; the model no longer refers to the
/// texts it was parsed from. Its tokens and file texts are dropped.
void KeepInterfaceOnly(pascal::SourceModel& model, std::string& names);

/// The bytes model's records take, its tokens included.
std::size_t ModelBytes(const pascal::SourceModel& model);

}  // namespace codeglow::resolve
