#include "site/site_paths.h"

#include <array>

#include "site/utf8.h"

namespace codeglow::site {

namespace {

constexpr std::array<bool, 256> kKeptInHref = [] {
    std::array<bool, 256> kept{};
    for (int c = 'a'; c <= 'z'; ++c) {
        kept[static_cast<std::size_t>(c)] = true;
        kept[static_cast<std::size_t>(c - 'a' + 'A')] = true;
    }
    for (int c = '0'; c <= '9'; ++c) {
        kept[static_cast<std::size_t>(c)] = true;
    }
    for (char c : std::string_view("-._~/")) {
        kept[static_cast<unsigned char>(c)] = true;
    }
    return kept;
}();

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

}  // namespace

void AppendHref(std::string& out, std::string_view path) {
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (kKeptInHref[byte]) {
            out += c;
        } else {
            out += '%';
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        }
    }
}

void AppendNameText(std::string& out, std::string_view name) {
    std::size_t i = 0;
    while (i < name.size()) {
        switch (name[i]) {
            case '<':
                out += "&lt;";
                ++i;
                continue;
            case '>':
                out += "&gt;";
                ++i;
                continue;
            case '&':
                out += "&amp;";
                ++i;
                continue;
            case '"':
                out += "&quot;";
                ++i;
                continue;
            case '\'':
                out += "&#39;";
                ++i;
                continue;
            default:
                break;
        }
        const std::size_t length = Utf8SequenceLength(name.substr(i));
        const auto byte = static_cast<unsigned char>(name[i]);
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            AppendUtf8(out, U'\uFFFD');  // also for control bytes, which HTML text cannot hold
            ++i;
            continue;
        }
        out.append(name, i, length);
        i += length;
    }
}

std::size_t DepthOf(std::string_view path) {
    std::size_t depth = 0;
    for (char c : path) {
        depth += c == '/';
    }
    return depth;
}

std::string UpToTop(std::size_t depth) {
    std::string up;
    up.reserve(depth * 3);
    for (std::size_t i = 0; i < depth; ++i) {
        up += "../";
    }
    return up;
}

std::string_view DirectoryOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view NameOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string JoinPath(std::string_view parent, std::string_view name) {
    std::string joined(parent);
    if (!joined.empty()) {
        joined += '/';
    }
    joined += name;
    return joined;
}

}  // namespace codeglow::site
