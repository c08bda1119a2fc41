// What the end-to-end tests of codeglow-site share: running it, making trees, reading the
// site back.
#include "site/site_run_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace codeglow::site_test {

namespace fs = std::filesystem;

const bool kWindowsSite = CODEGLOW_SITE_WINDOWS_PROGRAM;
const std::string kSiteLineEnd = kWindowsSite ? "\r\n" : "\n";

std::vector<std::string> SiteCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command;
    // Compared as string_view because two literals would be compared by address. With no runner
    // nothing is put in front, as an empty first word would be taken for the program to run.
    if (std::string_view(CODEGLOW_SITE_RUNNER) != "") {
        command.push_back(CODEGLOW_SITE_RUNNER);
    }
    command.push_back(CODEGLOW_SITE_PROGRAM);
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

test::RunResult RunSite(const std::vector<std::string>& arguments, const fs::path& dir) {
    // dir is the working directory, so the arguments tree and site read dir/tree and write
    // dir/site, and messages name the paths in that short form.
    return test::Run(SiteCommand(arguments), dir);
}

// Both lists need three names, since MakeTree takes entries 0 to 2, and a name's href and text
// must change along with it. One name already holds &amp;, which has to come out as &amp;amp; or a
// reader would see a bare &.
const std::vector<OddName>& OddNames() {
    static const std::vector<OddName> posix = {
        {"with blank.pas", "with%20blank.pas.html", "with blank.pas"},
        {"<b>&amp;.pas", "%3Cb%3E%26amp%3B.pas.html", "&lt;b&gt;&amp;amp;.pas"},
        {"a#b?c%d'e\".pas", "a%23b%3Fc%25d%27e%22.pas.html", "a#b?c%d&#39;e&quot;.pas"},
    };
    static const std::vector<OddName> windows = {
        {"with blank.pas", "with%20blank.pas.html", "with blank.pas"},
        {"[b]&amp;.pas", "%5Bb%5D%26amp%3B.pas.html", "[b]&amp;amp;.pas"},
        {"a#b;c%d'e,f.pas", "a%23b%3Bc%25d%27e%2Cf.pas.html", "a#b;c%d&#39;e,f.pas"},
    };
    return kWindowsSite ? windows : posix;
}

void Write(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    test::WriteFile(path, bytes);
}

// A tree with the cases a real code base has, all of them readable.
void MakeTree(const fs::path& top) {
    // Tests count on this tree: 11 sources with 23 lines in all, 5 of them in this file, so a
    // source added here changes their numbers. The CR LF ends must show as single line ends in the
    // listing.
    Write(top / "top.pas", "program Top;\r\nuses X;\r\nbegin\r\n  WriteLn('a<b & c');\r\nend.\r\n");
    Write(top / "units/x.pas", "unit X;\ninterface\n{$I x.inc}\nimplementation\nend.\n");
    // The tag in the comment is bait: taken for a real link, it would lead to no file of the site.
    Write(top / "units/x.inc", "procedure P; { see <a href=\"nowhere.html\"> }\n");
    Write(top / "units/deep/nested.PP", "unit Nested;\n\n\ninterface\nend.");
    Write(top / "names" / OddNames()[0].name, "x := 1;\n");
    Write(top / "names" / OddNames()[1].name, "y := 2;\n");
    Write(top / "names" / OddNames()[2].name, "z := 3;\n");
    Write(top / "text/utf8.pas", "{ Grüße, мир, 日本 }\nbegin end.\n");
    Write(top / "text/bom.pas", "\xEF\xBB\xBF{ caf\xC3\xA9 }\n");
    // Not valid UTF-8, so the legacy encoding decides: 80 is € in windows-1252 and a control
    // character in ISO-8859-15.
    Write(top / "text/latin.pas", "{ caf\xE9 co\xFBte 5 \x80 }\n");
    Write(top / "text/empty.pas", "");
    Write(top / "notes.txt", "not Pascal\n");
    fs::create_directories(top / "empty");
    // The target is resolved from the link's own directory, so this leads to top/units; followed,
    // it would publish those sources twice.
    fs::create_directory_symlink("units", top / "linked");
}

// The text a browser shows of the page's listing: tags dropped, the three references
// decoded; any other < > or & fails the test.
std::string ListingText(const std::string& page) {
    // The line end after the tag belongs to the markup, as a browser drops it, so the text starts
    // behind it.
    const std::string open = "<pre class=\"listing\">\n";
    const std::size_t start = page.find(open);
    const std::size_t end = page.find("</pre></main>");
    EXPECT_NE(start, std::string::npos);
    EXPECT_NE(end, std::string::npos);
    if (start == std::string::npos || end == std::string::npos) {
        return {};
    }
    const std::string_view listing =
        std::string_view(page).substr(start + open.size(), end - start - open.size());
    static constexpr std::pair<std::string_view, char> kReferences[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}};
    std::string text;
    for (std::size_t i = 0; i < listing.size();) {
        if (listing[i] == '<') {
            const std::size_t close = listing.find('>', i);
            const std::string_view tag = listing.substr(i, close + 1 - i);
            EXPECT_TRUE(tag.starts_with("<span class=\"") || tag == "</span>" ||
                        tag.starts_with("<a href=\"") || tag.starts_with("<a id=\"d-") ||
                        tag == "</a>")
                << tag;
            i = close + 1;
            continue;
        }
        if (listing[i] == '&') {
            // &quot; or &#39; fails here, so quotes must stand as they are in a listing.
            const auto* found =
                std::find_if(std::begin(kReferences), std::end(kReferences),
                             [&](const auto& r) { return listing.substr(i).starts_with(r.first); });
            EXPECT_NE(found, std::end(kReferences)) << "an & that begins no reference";
            if (found == std::end(kReferences)) {
                return text;
            }
            text += found->second;
            // Stepping over the whole reference keeps &amp;lt; as the text &lt; instead of
            // decoding it a second time.
            i += found->first.size();
            continue;
        }
        EXPECT_NE(listing[i], '>') << "a > that ends no tag";
        text += listing[i++];
    }
    return text;
}

std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A % with fewer than two characters after it is kept as it is; with two, std::stoi throws
        // if they do not start a hex number.
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The href of every real tag of page: a < of the source text is always written as &lt;, so
// source text that spells href="..." is never taken for a link.
std::vector<std::string> HrefsOf(const std::string& page) {
    std::vector<std::string> links;
    for (std::size_t tag = page.find('<'); tag != std::string::npos;
         tag = page.find('<', tag + 1)) {
        const std::size_t end = page.find('>', tag);
        const std::size_t href = page.find(" href=\"", tag);
        // The href found may belong to a later tag, so it counts only when it stands before this
        // tag's end. With none left it is npos, which is below no end.
        if (href < end) {
            const std::size_t start = href + 7;
            links.push_back(page.substr(start, page.find('"', start) - start));
        }
    }
    return links;
}

// Every href of every page and index names a file of the site, and an id in it where it
// has a fragment. Returns the broken ones.
std::vector<std::string> BrokenLinks(const fs::path& site) {
    std::vector<std::string> broken;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(site)) {
        if (entry.path().extension() != ".html") {
            continue;
        }
        const std::string page = test::ReadFile(entry.path());
        for (const std::string& link : HrefsOf(page)) {
            if (link.starts_with("http")) {
                continue;
            }
            const std::size_t hash = link.find('#');
            // Split before decoding: a # in a file name is written %23, and decoded first it would
            // look like the start of a fragment.
            const std::string file = PercentDecoded(link.substr(0, hash));
            // A link such as #L3 has no file part and means the page itself; others start from the
            // page's directory.
            const fs::path target = file.empty() ? entry.path() : entry.path().parent_path() / file;
            if (!fs::is_regular_file(target)) {
                broken.push_back(entry.path().string() + ": " + link);
            } else if (hash != std::string::npos &&
                       test::ReadFile(target).find(" id=\"" + link.substr(hash + 1) + "\"") ==
                           std::string::npos) {
                broken.push_back(entry.path().string() + ": " + link);
            }
        }
    }
    return broken;
}

// Every file of the site with its bytes and modification time.
std::map<std::string, SiteFileState> Snapshot(const fs::path& site) {
    std::map<std::string, SiteFileState> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(site)) {
        if (entry.is_regular_file()) {
            // Keys are relative to the site, so snapshots of sites in different places can be
            // compared. Directories get no entry, not even empty ones.
            files[fs::relative(entry.path(), site).string()] = {test::ReadFile(entry.path()),
                                                                entry.last_write_time()};
        }
    }
    return files;
}

std::map<std::string, std::string> SiteBytes(const fs::path& site) {
    std::map<std::string, std::string> bytes;
    for (const auto& [path, state] : Snapshot(site)) {
        bytes[path] = state.bytes;
    }
    return bytes;
}

std::vector<std::string> ChangedFiles(const std::map<std::string, SiteFileState>& before,
                                      const std::map<std::string, SiteFileState>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, state] : after) {
        const auto earlier = before.find(path);
        // Goes by time alone, so a file rewritten with the same bytes counts as changed. From a
        // and b to a newer b and a new c, the result is b, c, -a.
        if (earlier == before.end() || earlier->second.modified != state.modified) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, state] : before) {
        if (!after.contains(path)) {
            changed.push_back("-" + path);
        }
    }
    return changed;
}

}  // namespace codeglow::site_test
