/*
 * Turns a source's facts into lines of text and back. PackFacts writes the heading first, then the
 * uses, then the includes, and UnpackFacts hands each line to ParseFactLine to rebuild them.
 * HeadingOf depends on that order, since it looks at the first line alone. Names go through
 * AppendField, so a line feed in the text can only be the end of a line.
 */
#include "site/packed_facts.h"

#include <algorithm>
#include <iterator>

#include "site/manifest_fields.h"

namespace codeglow::site {

using namespace manifest_fields;

namespace {

// Indexed by the value of HeadingKind when writing, and searched for that value when reading, so
// the order must match the enumeration's.
constexpr std::string_view kHeadingNames[] = {"none", "unit", "program", "library", "package"};

void AppendFactLines(std::string& text, const SourceFacts& facts) {
    if (facts.heading != HeadingKind::None) {
        text += "heading ";
        text += kHeadingNames[static_cast<std::size_t>(facts.heading)];
        text += ' ';
        AppendField(text, facts.name);
        text += '\n';
    }
    for (const UsedName& used : facts.uses) {
        text += "uses ";
        AppendNumber(text, used.line);
        text += ' ';
        AppendField(text, used.name);
        // An empty inPath leaves out the whole field, blank included, which is why ParseFactLine
        // takes a uses line of three fields or four.
        if (!used.inPath.empty()) {
            text += ' ';
            AppendField(text, used.inPath);
        }
        text += '\n';
    }
    for (const IncludeName& included : facts.includes) {
        text += "include ";
        AppendNumber(text, included.line);
        text += ' ';
        AppendField(text, included.name);
        text += '\n';
    }
}

}  // namespace

PackedFacts PackFacts(const SourceFacts& facts) {
    PackedFacts packed;
    AppendFactLines(packed.text, facts);
    // Appending may leave spare capacity, which would stay allocated for as long as the facts are
    // kept.
    packed.text.shrink_to_fit();
    return packed;
}

bool ParseFactLine(std::string_view line, SourceFacts& facts) {
    const Fields fields = SplitFields(line);
    const std::string_view kind = fields[0];
    if (kind == "heading" && fields.size == 3) {
        // The place in the table is the kind: "library" is found at 3, so it becomes the
        // HeadingKind with the value 3.
        const auto* found =
            std::find(std::begin(kHeadingNames), std::end(kHeadingNames), fields[1]);
        facts.heading = static_cast<HeadingKind>(found - std::begin(kHeadingNames));
        return found != std::end(kHeadingNames) && DecodeField(fields[2], facts.name);
    }
    // Parsed into a local first, so a line that fails halfway adds no partial entry to facts.
    UsedName used;
    if (kind == "uses" && (fields.size == 3 || fields.size == 4) &&
        ParseNumber(fields[1], used.line) && DecodeField(fields[2], used.name) &&
        (fields.size == 3 || DecodeField(fields[3], used.inPath))) {
        facts.uses.push_back(std::move(used));
        return true;
    }
    IncludeName included;
    if (kind == "include" && fields.size == 3 && ParseNumber(fields[1], included.line) &&
        DecodeField(fields[2], included.name)) {
        facts.includes.push_back(std::move(included));
        return true;
    }
    return false;
}

bool UnpackFacts(std::string_view packed, SourceFacts& facts) {
    facts = {};
    std::string_view text = packed;
    while (!text.empty()) {
        // A last line without a line feed ends at the end of the text.
        const std::size_t end = std::min(text.find('\n'), text.size());
        if (!ParseFactLine(text.substr(0, end), facts)) {
            return false;
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return true;
}

// Looks only at how each line starts, so a uses line counts even where ParseFactLine would refuse
// the rest of it.
std::size_t UsesCountOf(std::string_view packed) {
    constexpr std::string_view kUses = "uses ";
    std::size_t count = 0;
    std::string_view text = packed;
    while (!text.empty()) {
        count += text.starts_with(kUses);
        text.remove_prefix(std::min(text.find('\n') + 1, text.size()));
    }
    return count;
}

// A missing heading and a malformed one look the same to the caller: None, with name empty.
HeadingKind HeadingOf(std::string_view packed, std::string& name) {
    name.clear();
    if (!packed.starts_with("heading ")) {
        return HeadingKind::None;
    }
    SourceFacts heading;
    const std::string_view text = packed;
    if (!ParseFactLine(text.substr(0, text.find('\n')), heading)) {
        return HeadingKind::None;
    }
    name = std::move(heading.name);
    return heading.heading;
}

}  // namespace codeglow::site
