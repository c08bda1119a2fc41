/*
 * Names the site's pages and makes paths fit for links and for page text, by string work alone,
 * without looking at the disk. PagePathOf takes a path apart with DirectoryOf and NameOf, changes
 * the last part and joins it again. The planning and the writing of pages both call it, so its
 * result may depend on the path alone. DirectoryOf and NameOf return views into their argument,
 * which must outlive them.
 */
#include "site/site_paths.h"

#include <algorithm>
#include <array>

#include "site/content_hash.h"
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
    // The slash is kept because AppendHref gets whole paths, whose separators must survive.
    for (char c : std::string_view("-._~/")) {
        kept[static_cast<unsigned char>(c)] = true;
    }
    return kept;
}();

constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr std::string_view kPageSuffix = ".html";
constexpr std::string_view kTemporarySuffix = ".tmp";

// The most bytes of name that end at a character boundary and fit in limit.
std::size_t CutAtCharacter(std::string_view name, std::size_t limit) {
    std::size_t cut = std::min(limit, name.size());
    // Bytes of the form 10xxxxxx continue a character, so a cut before one moves back. "aé" is 61
    // C3 A9: a limit of 2 would split the é, and the cut becomes 1. A name that fits whole needs
    // no check, and has no byte at cut to look at.
    while (cut > 0 && cut < name.size() && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return cut;
}

}  // namespace

std::string PageNameOf(std::string_view name) {
    // 255 less the 4 of ".tmp" leaves 251, so names of up to 246 bytes simply get ".html".
    constexpr std::size_t kLongest = kMaxNameBytes - kTemporarySuffix.size();
    std::string page(name);
    if (name.size() + kPageSuffix.size() <= kLongest) {
        return page.append(kPageSuffix);
    }
    constexpr std::size_t kHashPart = 1 + 16;  // "~" and the digits
    // At most 251 - 17 - 5 = 229 bytes of the name stay.
    page.resize(CutAtCharacter(name, kLongest - kHashPart - kPageSuffix.size()));
    page += '~';
    // Hashes the whole name, not the cut one, so that long names that differ only past the cut get
    // different pages.
    const std::uint64_t hash = ContentHash(name);
    // From the highest four bits down, leading zeros included, so there are always 16 digits.
    for (int shift = 60; shift >= 0; shift -= 4) {
        page += kHexDigits[(hash >> shift) & 0xF];
    }
    return page.append(kPageSuffix);
}

std::string PagePathOf(std::string_view path) {
    return JoinPath(DirectoryOf(path), PageNameOf(NameOf(path)));
}

void AppendHref(std::string& out, std::string_view path) {
    for (char c : path) {
        // A plain char may be signed, and a byte such as C3 would then be a negative index. It
        // comes out as "%C3".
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
        // Reached by the default case only, as the others continue the loop. For a bad byte just
        // that byte is skipped, so reading resumes at the next one and valid text after it is
        // kept.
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
    // The top is the empty path, and no slash is put before a name there, so paths stay relative.
    if (!joined.empty()) {
        joined += '/';
    }
    joined += name;
    return joined;
}

}  // namespace codeglow::site
