/*
 * Turns a manifest into line-based text and back. The text opens with a header and an options
 * line, then holds one record a line, whose first word tells its kind. The Append functions each
 * write one piece and ManifestText strings them together; ParseManifest checks the header and
 * hands each further line to ParseLine. Order carries meaning: a page's short name and facts
 * belong to the page line before them, so they must follow it directly.
 */
#include "site/manifest.h"

#include "site/manifest_fields.h"
#include "site/packed_facts.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace codeglow::site {

namespace {

constexpr std::string_view kHeader = "codeglow-site manifest 3";
// The format before shortened page names, which it lacks; read as it is.
constexpr std::string_view kEarlierHeader = "codeglow-site manifest 2";
using namespace manifest_fields;

// Tries each kind in turn and adds to the manifest only once a record's fields have all been read.
// A line that fits no kind is tried as a fact of the last page; false means it is not that either.
bool ParseLine(std::string_view line, Manifest& manifest) {
    const Fields fields = SplitFields(line);
    const std::string_view kind = fields[0];
    std::string path;
    if (kind == "options" && fields.size == 2) {
        return DecodeField(fields[1], manifest.options);
    }
    if (kind == "journal" && fields.size == 1) {
        manifest.finished = false;
        return true;
    }
    std::uint64_t hash = 0;
    if (kind == "file" && fields.size == 3 && ParseHex(fields[1], hash) &&
        DecodeField(fields[2], path)) {
        manifest.files.push_back({std::move(path), hash});
        return true;
    }
    // A pending page has its source alone, so a short or fact line straight after it is refused
    // below.
    if (kind == "pending" && fields.size == 2 && DecodeField(fields[1], path)) {
        manifest.pages.push_back({.source = std::move(path), .pending = true});
        return true;
    }
    PageEntry page;
    if (kind == "page" && fields.size == 7 && ParseNumber(fields[1], page.size) &&
        ParseNumber(fields[2], page.modifiedNs) && ParseNumber(fields[3], page.lines) &&
        ParseHex(fields[4], page.linkHash) && DecodeField(fields[5], page.encoding) &&
        DecodeField(fields[6], page.source)) {
        manifest.pages.push_back(std::move(page));
        return true;
    }
    // The facts of a source, and its page's shortened name, follow its page's line.
    if (manifest.pages.empty() || manifest.pages.back().pending) {
        return false;
    }
    // Taken once per page: the name must still be empty before and must not be empty after.
    if (kind == "short" && fields.size == 2 && manifest.pages.back().page.empty()) {
        return DecodeField(fields[1], manifest.pages.back().page) &&
               !manifest.pages.back().page.empty();
    }
    // Kept as the lines they are, once they read as facts.
    SourceFacts checked;
    if (!ParseFactLine(line, checked)) {
        return false;
    }
    // The line comes without its newline, which is put back so that AppendPageLines can write the
    // facts out unchanged.
    std::string& facts = manifest.pages.back().facts.text;
    facts.append(line);
    facts += '\n';
    return true;
}

}  // namespace

void AppendManifestHeader(std::string& text, std::string_view options, bool finished) {
    text += kHeader;
    text += "\noptions ";
    AppendField(text, options);
    text += finished ? "\n" : "\njournal\n";
}

// The order of the fields must match the indexes ParseLine reads. The facts go in as they are, so
// they must already be whole lines, each with its newline.
void AppendPageLines(std::string& text, const PageLines& page) {
    text += "page ";
    AppendNumber(text, page.size);
    text += ' ';
    AppendNumber(text, page.modifiedNs);
    text += ' ';
    AppendNumber(text, page.lines);
    text += ' ';
    // A 64-bit value takes at most 16 hex digits, so the conversion has room and its error is not
    // looked at. No terminator is written; 255 gives "ff", ended by the returned pointer.
    char hash[17];
    const auto [end, error] = std::to_chars(hash, hash + sizeof hash, page.linkHash, 16);
    text.append(hash, end);
    text += ' ';
    AppendField(text, page.encoding);
    text += ' ';
    AppendField(text, page.source);
    text += '\n';
    if (!page.page.empty()) {
        text += "short ";
        AppendField(text, page.page);
        text += '\n';
    }
    text += page.facts;
}

void AppendPendingLine(std::string& text, std::string_view source) {
    text += "pending ";
    AppendField(text, source);
    text += '\n';
}

void AppendFileLine(std::string& text, const FileEntry& file) {
    char hash[17];
    const auto [end, error] = std::to_chars(hash, hash + sizeof hash, file.hash, 16);
    text += "file ";
    text.append(hash, end);
    text += ' ';
    AppendField(text, file.path);
    text += '\n';
}

std::string ManifestText(const Manifest& manifest) {
    std::string text;
    // A rough guess to spare regrowth: 10 pages and 5 files reserve 64 * 15 + 256 = 1216 bytes.
    text.reserve(64 * (manifest.pages.size() + manifest.files.size()) + 256);
    AppendManifestHeader(text, manifest.options, manifest.finished);
    for (const PageEntry& page : manifest.pages) {
        if (page.pending) {
            AppendPendingLine(text, page.source);
        } else {
            AppendPageLines(text, {page.source, page.page, page.size, page.modifiedNs, page.lines,
                                   page.linkHash, page.encoding, page.facts.text});
        }
    }
    for (const FileEntry& file : manifest.files) {
        AppendFileLine(text, file);
    }
    return text;
}

// On false the manifest may already hold the records read before the bad line.
bool ParseManifest(std::string_view text, Manifest& manifest) {
    manifest = {};
    const std::string_view header = text.starts_with(kEarlierHeader) ? kEarlierHeader : kHeader;
    if (!text.starts_with(header) || !text.ends_with('\n')) {
        return false;
    }
    text.remove_prefix(header.size());
    // The header must be the whole first line; a longer version number such as "30" stops here.
    if (!text.starts_with('\n')) {
        return false;
    }
    text.remove_prefix(1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (!ParseLine(text.substr(0, end), manifest)) {
            return false;
        }
        // The text ends with a newline, so one is found on every pass and end + 1 stays within the
        // text.
        text.remove_prefix(end + 1);
    }
    const auto bySource = [](const PageEntry& a, const PageEntry& b) {
        return a.source < b.source;
    };
    // Sorting has to wait until all lines are read, since ParseLine attaches facts to the last
    // page added.
    if (!std::is_sorted(manifest.pages.begin(), manifest.pages.end(), bySource)) {
        std::sort(manifest.pages.begin(), manifest.pages.end(), bySource);
    }
    return true;
}

}  // namespace codeglow::site
