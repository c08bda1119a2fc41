#include "site/manifest.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace codeglow::site {

namespace {

constexpr std::string_view kHeader = "codeglow-site manifest 3";
// The format before shortened page names, which it lacks; read as it is.
constexpr std::string_view kEarlierHeader = "codeglow-site manifest 2";
constexpr std::string_view kHeadingNames[] = {"none", "unit", "program", "library", "package"};
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

bool NeedsEncoding(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '%';
}

void AppendField(std::string& out, std::string_view field) {
    if (std::none_of(field.begin(), field.end(), NeedsEncoding)) {
        out += field;
        return;
    }
    for (char c : field) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '%') {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool DecodeField(std::string_view field, std::string& out) {
    if (field.find('%') == std::string_view::npos) {
        out.assign(field);
        return true;
    }
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '%') {
            out += field[i];
            continue;
        }
        if (i + 2 >= field.size()) {
            return false;
        }
        const int high = HexValue(field[i + 1]);
        const int low = HexValue(field[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return true;
}

template <typename Number>
void AppendNumber(std::string& out, Number value) {
    char text[24];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

bool ParseHex(std::string_view text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The fields of a line, split at each blank (fields never hold blanks themselves); a line
// of more fields than a manifest line has gets one field too many, so it is refused.
struct Fields {
    std::array<std::string_view, 8> parts{};
    std::size_t size = 0;

    std::string_view operator[](std::size_t i) const { return parts[i]; }
};

Fields SplitFields(std::string_view line) {
    Fields fields;
    std::size_t start = 0;
    while (start <= line.size() && fields.size < fields.parts.size()) {
        const std::size_t blank = line.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
        fields.parts[fields.size++] = line.substr(start, end - start);
        start = end + 1;
    }
    return fields;
}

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
    if (kind == "short" && fields.size == 2 && manifest.pages.back().page.empty()) {
        return DecodeField(fields[1], manifest.pages.back().page) &&
               !manifest.pages.back().page.empty();
    }
    SourceFacts& facts = manifest.pages.back().facts;
    if (kind == "heading" && fields.size == 3) {
        const auto* found =
            std::find(std::begin(kHeadingNames), std::end(kHeadingNames), fields[1]);
        facts.heading = static_cast<HeadingKind>(found - std::begin(kHeadingNames));
        return found != std::end(kHeadingNames) && DecodeField(fields[2], facts.name);
    }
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

void AppendFacts(std::string& text, const SourceFacts& facts) {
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

std::string ManifestText(const Manifest& manifest) {
    std::string text(kHeader);
    text.reserve(64 * (manifest.pages.size() + manifest.files.size()) + 256);
    text += "\noptions ";
    AppendField(text, manifest.options);
    text += manifest.finished ? "\n" : "\njournal\n";
    for (const PageEntry& page : manifest.pages) {
        if (page.pending) {
            text += "pending ";
        } else {
            text += "page ";
            AppendNumber(text, page.size);
            text += ' ';
            AppendNumber(text, page.modifiedNs);
            text += ' ';
            AppendNumber(text, page.lines);
            text += ' ';
            char hash[17];
            const auto [end, error] = std::to_chars(hash, hash + sizeof hash, page.linkHash, 16);
            text.append(hash, end);
            text += ' ';
            AppendField(text, page.encoding);
            text += ' ';
        }
        AppendField(text, page.source);
        text += '\n';
        if (!page.pending && !page.page.empty()) {
            text += "short ";
            AppendField(text, page.page);
            text += '\n';
        }
        if (!page.pending) {
            AppendFacts(text, page.facts);
        }
    }
    for (const FileEntry& file : manifest.files) {
        char hash[17];
        const auto [end, error] = std::to_chars(hash, hash + sizeof hash, file.hash, 16);
        text += "file ";
        text.append(hash, end);
        text += ' ';
        AppendField(text, file.path);
        text += '\n';
    }
    return text;
}

bool ParseManifest(std::string_view text, Manifest& manifest) {
    manifest = {};
    const std::string_view header = text.starts_with(kEarlierHeader) ? kEarlierHeader : kHeader;
    if (!text.starts_with(header) || !text.ends_with('\n')) {
        return false;
    }
    text.remove_prefix(header.size());
    if (!text.starts_with('\n')) {
        return false;
    }
    text.remove_prefix(1);
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (!ParseLine(text.substr(0, end), manifest)) {
            return false;
        }
        text.remove_prefix(end + 1);
    }
    const auto bySource = [](const PageEntry& a, const PageEntry& b) {
        return a.source < b.source;
    };
    if (!std::is_sorted(manifest.pages.begin(), manifest.pages.end(), bySource)) {
        std::sort(manifest.pages.begin(), manifest.pages.end(), bySource);
    }
    return true;
}

}  // namespace codeglow::site
