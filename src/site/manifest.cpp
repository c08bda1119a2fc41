#include "site/manifest.h"

#include <algorithm>
#include <charconv>

namespace codeglow::site {

namespace {

constexpr std::string_view kHeader = "codeglow-site manifest 1";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

void AppendField(std::string& out, std::string_view field) {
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

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits line at each blank; fields never hold blanks themselves.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t blank = line.find(' ', start);
        const std::size_t end = blank == std::string_view::npos ? line.size() : blank;
        fields.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

bool ParseLine(std::string_view line, Manifest& manifest) {
    const std::vector<std::string_view> fields = Fields(line);
    const std::string_view kind = fields[0];
    std::string path;
    if (kind == "options" && fields.size() == 2) {
        return DecodeField(fields[1], manifest.options);
    }
    if (kind == "file" && fields.size() == 2 && DecodeField(fields[1], path)) {
        manifest.files.push_back(std::move(path));
        return true;
    }
    if (kind == "pending" && fields.size() == 2 && DecodeField(fields[1], path)) {
        manifest.pages.push_back({.source = std::move(path), .pending = true});
        return true;
    }
    PageEntry page;
    if (kind == "page" && fields.size() == 6 && ParseNumber(fields[1], page.size) &&
        ParseNumber(fields[2], page.modifiedNs) && ParseNumber(fields[3], page.lines) &&
        DecodeField(fields[4], page.encoding) && DecodeField(fields[5], page.source)) {
        manifest.pages.push_back(std::move(page));
        return true;
    }
    return false;
}

}  // namespace

std::string ManifestText(const Manifest& manifest) {
    std::string text(kHeader);
    text += "\noptions ";
    AppendField(text, manifest.options);
    text += '\n';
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
            AppendField(text, page.encoding);
            text += ' ';
        }
        AppendField(text, page.source);
        text += '\n';
    }
    for (const std::string& file : manifest.files) {
        text += "file ";
        AppendField(text, file);
        text += '\n';
    }
    return text;
}

bool ParseManifest(std::string_view text, Manifest& manifest) {
    manifest = {};
    if (!text.starts_with(kHeader) || !text.ends_with('\n')) {
        return false;
    }
    text.remove_prefix(kHeader.size());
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
    std::sort(manifest.pages.begin(), manifest.pages.end(),
              [](const PageEntry& a, const PageEntry& b) { return a.source < b.source; });
    return true;
}

}  // namespace codeglow::site
