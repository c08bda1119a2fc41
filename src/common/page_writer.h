#pragma once

#include <cstddef>
#include <string>

#include "common/platform.h"

namespace codeglow {

/// The page file and the text gathered for it. Converted lines are appended straight to
/// text, which goes out in large chunks; on a failure what is still gathered is lost.
struct PageWriter {
    platform::File file;
    std::string text;
};

inline constexpr std::size_t kPageChunkSize = 256 * 1024;

/// A writer for file, with room for one chunk.
PageWriter MakePageWriter(platform::File file);

/// Writes the gathered text once it has reached a chunk.
platform::IoStatus WriteFullChunk(PageWriter& page);

/// Writes all gathered text.
platform::IoStatus FlushPage(PageWriter& page);

}  // namespace codeglow
