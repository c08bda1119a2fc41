/*
 * Gathers page text in memory and writes it to the file in large chunks.
 */
#include "common/page_writer.h"

namespace codeglow {

PageWriter MakePageWriter(platform::File file) {
    PageWriter page;
    page.file = file;
    // The spare quarter takes the overshoot, since the size is checked only after text was
    // appended.
    page.text.reserve(kPageChunkSize + kPageChunkSize / 4);
    return page;
}

platform::IoStatus WriteFullChunk(PageWriter& page) {
    return page.text.size() < kPageChunkSize ? platform::IoStatus::Ok : FlushPage(page);
}

platform::IoStatus FlushPage(PageWriter& page) {
    const platform::IoStatus status =
        platform::WriteAll(page.file, page.text.data(), page.text.size());
    page.text.clear();
    return status;
}

}  // namespace codeglow
