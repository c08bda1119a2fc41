#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site/content_hash.h"
#include "site/packed_facts.h"

namespace codeglow::site {

/// The file in the site's top directory that lists what the site wrote.
inline constexpr std::string_view kManifestName = ".codeglow-site-manifest";

/// One page the site holds, with what its source was when it was written.
struct PageEntry {
    std::string source{};  ///< the source's path in the tree
    std::string page{};    ///< the page's path in the site, where it is not source + ".html"
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t lines = 0;
    std::string encoding{};      ///< what the source was read as
    bool pending = false;        ///< being written by a run that may not have finished
    std::uint64_t linkHash = 0;  ///< the hash of where the page's links went and who used it
    PackedFacts facts{};         ///< what the source said about units, kept for the next run
};

/// Another file the site holds (an index, the stylesheet), with the hash of what it holds.
struct FileEntry {
    std::string path{};
    std::uint64_t hash = 0;

    friend bool operator==(const FileEntry&, const FileEntry&) = default;
};

/// What a run of the publisher wrote into a site.
struct Manifest {
    std::string options{};           ///< what shapes every page: the version, the decoding
    bool finished = true;            ///< false: written before a run's work, as its journal
    std::vector<PageEntry> pages{};  ///< sorted by source
    std::vector<FileEntry> files{};  ///< the other files written
};

/// The manifest as text, one entry a line; names are percent-encoded where they hold
/// blanks, control bytes or "%".
std::string ManifestText(const Manifest& manifest);

/// The lines of one source whose page is there, as the manifest writes them.
struct PageLines {
    std::string_view source;
    std::string_view page;  ///< the shortened page name; empty where it is source + ".html"
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0;
    std::uint64_t lines = 0;
    std::uint64_t linkHash = 0;
    std::string_view encoding;
    std::string_view facts;  ///< the packed fact lines
};

/// The manifest written line by line, in the order ManifestText writes it: the header,
/// the sources sorted by path, then the other files.
void AppendManifestHeader(std::string& text, std::string_view options, bool finished);
void AppendPageLines(std::string& text, const PageLines& page);
void AppendPendingLine(std::string& text, std::string_view source);
void AppendFileLine(std::string& text, const FileEntry& file);

/// Reads a manifest written by ManifestText. False when text is not one.
bool ParseManifest(std::string_view text, Manifest& manifest);

}  // namespace codeglow::site
