#pragma once

// The names Free Pascal declares itself, with no source in any tree: its own routines
// (WriteLn, SizeOf, High, ...), its base types (LongInt, Byte, ShortString, ...) and
// Self, True and False. Such a name has no declaration to link to and stays plain.

#include <string_view>

namespace codeglow::resolve {

/// Whether name (any letter case) is one of the compiler's own.
bool IsCompilerName(std::string_view name);

}  // namespace codeglow::resolve
