#pragma once

// What a declaration is, in the words a reader uses: "class", "function", "local variable".
// The words are a fixed table, so data about many declarations can name a word by its place.

#include <cstdint>
#include <span>
#include <string_view>

#include "pascal/source_model.h"

namespace codeglow::resolve {

/// Every kind word, in a fixed order.
std::span<const std::string_view> KindWords();

/// The place in KindWords of the word for declaration of model.
std::uint8_t KindWordOf(const pascal::SourceModel& model, std::uint32_t declaration);

}  // namespace codeglow::resolve
