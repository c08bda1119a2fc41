#!/usr/bin/env python3
"""Checks the names a site links to their declarations (codeglow-site --identifier-links):
every page's listing still reads as its source, every link into a page lands on an anchor
that page has, and the anchor is a declaration of the linked name (the last part of
"d-TStringList.Add~2" is Add). Prints the counts and each fault; exit 1 on any fault, 77
when the tree is missing.

  identifier_links.py --program build/codeglow-site --tree /usr/share/fpcsrc/3.2.2 \\
      --site build/site-identifiers
"""
import argparse
import html
import os
import re
import shutil
import subprocess
import sys
import urllib.parse

SKIPPED = 77
LISTING = re.compile(r'<pre class="listing">\n(.*?)</pre></main>', re.S)
TAG = re.compile(r"<[^>]+>")
LINK = re.compile(r'<a (?:id="([^"]*)" )?href="([^"]*)">([^<]*)</a>')
ID = re.compile(r'\bid="([^"]+)"')


def source_text(path):
    """The source's lines joined by line feeds, as a listing shows them; None for one that
    is not UTF-8 (its page decodes it, which the site's own corpus check reads back)."""
    with open(path, "rb") as stream:
        data = stream.read()
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    text = text.removeprefix("\ufeff")
    lines = re.split(r"\r\n|\r|\n", text)
    if lines and lines[-1] == "":
        lines.pop()
    return "\n".join(lines)


def declares(anchor, word):
    """Whether the anchor is a declaration of word: "d-TStringList.Add~2" of Add,
    "d-Generics.Collections" of Generics.Collections (a unit's dotted name) or of
    Collections (its last part, as code may name it)."""
    name = re.sub(r"~\d+$", "", anchor[2:]).lower()
    word = word.lower()
    return name == word or name.endswith("." + word)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--tree", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--no-publish", action="store_true", help="check the site as it is")
    options = parser.parse_args()
    if not os.path.isdir(options.tree):
        print(f"SKIPPED: {options.tree} is not installed (apt-get install fpc-source)")
        return SKIPPED
    if not options.no_publish:
        # Published anew: pages an earlier build left would be read back as this one's.
        shutil.rmtree(options.site, ignore_errors=True)
        subprocess.run([options.program, "--quiet", "--identifier-links", options.tree,
                        options.site], check=True)
    ids = {}
    links = []  # (page, href, word)
    problems = []
    pages = 0
    for top, _, files in os.walk(options.site):
        for name in files:
            if not name.endswith(".html") or name in ("index.html", "units.html"):
                continue
            path = os.path.join(top, name)
            relative = os.path.relpath(path, options.site)
            with open(path, encoding="utf-8") as stream:
                page = stream.read()
            listing = LISTING.search(page)
            if listing is None:
                continue
            pages += 1
            source = source_text(os.path.join(options.tree, relative[:-len(".html")]))
            if source is not None and "\x1a" not in source and \
                    html.unescape(TAG.sub("", listing.group(1))) != source:
                problems.append(f"{relative}: the listing does not read as the source")
            ids[relative] = set(ID.findall(listing.group(1)))
            for anchor, href, word in LINK.findall(listing.group(1)):
                if "#d-" in href:
                    links.append((relative, href, html.unescape(word)))
                if anchor and not declares(anchor, html.unescape(word)):
                    problems.append(f"{relative}: {word} carries the anchor {anchor}")
    for relative, href, word in links:
        target, _, anchor = href.partition("#")
        target = (os.path.normpath(os.path.join(os.path.dirname(relative),
                                                urllib.parse.unquote(target)))
                  if target else relative)
        if anchor not in ids.get(target, ()):
            problems.append(f"{relative}: {word} links to {href}, which is no anchor there")
        elif not declares(anchor, word):
            problems.append(f"{relative}: {word} links to {href}, a declaration of another name")
    print(f"{pages} pages, {sum(len(v) for v in ids.values())} declaration anchors, "
          f"{len(links)} links to declarations")
    for problem in problems[:50]:
        print("FAILED " + problem)
    if len(problems) > 50:
        print(f"... and {len(problems) - 50} more")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
