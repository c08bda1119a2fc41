#!/usr/bin/env python3
"""Publishes Debian's Free Pascal sources with codeglow-site and checks the whole site.

  site_check.py publish --program build/codeglow-site --site DIR
      Publishes the tree into DIR (made anew), then publishes it again: the second run must
      find every page up to date and write nothing.
  site_check.py check --site DIR
      For every source of the tree: its page exists, says which encoding it read the source
      as (UTF-8 for valid UTF-8, windows-1252 for the rest), every "<" in its listing begins
      one of the converter's tags and every "&" one of its references, and the listing with
      tags removed and references decoded equals the source's lines joined by LF. Every href
      of every page and index names a file of the site, and an existing id where it has a
      "#". The links in the listings (uses names and include files) are counted against
      what units.html says was linked, and a sample of them is checked against the sources:
      a uses name's target is headed by that unit (or named by its "in" path, or by its file
      name), an include's target is the file the directive names.

Exit status 77 (skipped) when the corpus is not installed, unless CI=true.
"""
import argparse
import concurrent.futures
import html
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

PACKAGE = "fpc-source-3.2.2"
SUFFIXES = (".pas", ".pp", ".p", ".inc", ".lpr", ".dpr", ".dpk")
SKIPPED = 77

LISTING = re.compile(r'<pre class="listing">\n(.*?)</pre></main>', re.S)
TAGS = re.compile(r'<span class="[kcsa]">|</span>|<a href="[^"<>]*">|</a>')
ANCHOR = re.compile(r'<a href="([^"]*)">(.*?)</a>', re.S)
INCLUDE_BEFORE = re.compile(r"(?:\{|\(\*)\$(?:i|include)\s+'?$", re.I)
IN_PATH_AFTER = re.compile(r"\s+in\s+'([^']*)'", re.I)
COUNT = re.compile(r'<span class="(uses|includes)-(linked|plain)">([\d,]+)</span>')
COMMENTS = re.compile(r"\{.*?\}|\(\*.*?\*\)|//[^\n]*", re.S)
HEADING = re.compile(r"\s*(?:unit|program|library|package)\s+([\w.&]+)", re.I)
SAMPLE = 150
REFERENCE = re.compile(r"&(?:lt|gt|amp);")
ENCODING = re.compile(r'<meta name="source-encoding" content="([^"]*)">')
# Only attributes of real tags: the listing writes every "<" of the source as "&lt;", so
# source text that spells href="..." is never taken for a link.
HREF = re.compile(r'<[a-z]+ [^<>]*\bhref="([^"]*)"')
ID = re.compile(r'<[a-z]+ [^<>]*\bid="([^"]*)"')
LINE_END = re.compile(r"\r\n|\r|\n")


def corpus_top():
    """The tree's top directory and its source files, relative to it."""
    try:
        listed = subprocess.run(["dpkg", "-L", PACKAGE], capture_output=True, text=True)
    except FileNotFoundError:
        return None, []
    if listed.returncode != 0:
        return None, []
    files = [p for p in listed.stdout.splitlines()
             if p.lower().endswith(SUFFIXES) and os.path.isfile(p)]
    if not files:
        return None, []
    top = os.path.commonpath(files)
    return top, sorted(os.path.relpath(p, top) for p in files)


def skip_or_fail(reason):
    print(f"SKIPPED: {reason}")
    sys.exit(1 if os.environ.get("CI") == "true" else SKIPPED)


def decoded_source(data):
    """The text a page must show, and the encoding it must say it read."""
    try:
        text, encoding = data.decode("utf-8"), "UTF-8"
        if text.startswith("\ufeff"):
            text = text[1:]
    except UnicodeDecodeError:
        # windows-1252; the five bytes it leaves undefined keep their own number.
        text = "".join(data[i:i + 1].decode("cp1252", errors="replace")
                       if data[i] not in (0x81, 0x8D, 0x8F, 0x90, 0x9D) else chr(data[i])
                       for i in range(len(data)))
        encoding = "windows-1252"
    text = text.split("\x1a", 1)[0]
    lines = LINE_END.split(text)
    if lines[-1] == "":
        lines.pop()
    return "\n".join(lines), encoding


def check_page(args):
    top, site, relative = args
    with open(os.path.join(top, relative), "rb") as source:
        expected, encoding = decoded_source(source.read())
    page_path = os.path.join(site, relative + ".html")
    try:
        with open(page_path, encoding="utf-8") as page_file:
            page = page_file.read()
    except (OSError, UnicodeDecodeError) as error:
        return f"{relative}: page not readable as UTF-8: {error}", 0, []
    said = ENCODING.search(page)
    if not said or said.group(1) != encoding:
        return f"{relative}: says {said and said.group(1)}, read as {encoding}", 0, []
    listing = LISTING.search(page)
    if not listing:
        return f"{relative}: no listing", 0, []
    text = TAGS.sub("", listing.group(1))
    stray = text.find("<")
    if stray >= 0:
        return f"{relative}: a < that begins no tag: {text[stray:stray + 30]!r}", 0, []
    for ampersand in re.finditer("&", text):
        if not REFERENCE.match(text, ampersand.start()):
            return f"{relative}: an & that begins no reference", 0, []
    shown = html.unescape(text)
    if shown != expected:
        at = next((i for i, (a, b) in enumerate(zip(shown, expected)) if a != b),
                  min(len(shown), len(expected)))
        return (f"{relative}: listing differs at {at}: shown {shown[at:at + 30]!r}, "
                f"source {expected[at:at + 30]!r}"), 0, []
    return None, expected.count("\n") + 1 if expected else 0, listing_links(relative,
                                                                             listing.group(1))


def shown_text(markup):
    return html.unescape(TAGS.sub("", markup))


def listing_links(relative, listing):
    """The links of a listing as (kind, name, target source, "in" path or None)."""
    links = []
    directory = os.path.dirname(relative)
    for anchor in ANCHOR.finditer(listing):
        target = os.path.normpath(os.path.join(directory, urllib.parse.unquote(anchor.group(1))))
        target = target[:-len(".html")] if target.endswith(".html") else target
        name = shown_text(anchor.group(2))
        before = shown_text(listing[max(0, anchor.start() - 200):anchor.start()])
        if INCLUDE_BEFORE.search(before):
            links.append(("include", name, target, None))
            continue
        after = IN_PATH_AFTER.match(shown_text(listing[anchor.end():anchor.end() + 400]))
        links.append(("uses", name, target, after.group(1) if after else None))
    return links


def heading_of(top, relative):
    with open(os.path.join(top, relative), "rb") as source:
        text = source.read().decode("utf-8", errors="replace")
    found = HEADING.match(COMMENTS.sub(" ", text))
    return found.group(1) if found else None


def stem(path):
    return os.path.splitext(os.path.basename(path))[0].lower()


def link_problem(top, link):
    """Why a link does not reach what it names, or None."""
    kind, name, target, in_path = link
    if kind == "include":
        wanted = os.path.basename(name.replace("\\", "/")).lower()
        actual = os.path.basename(target).lower()
        if actual == wanted or ("." not in wanted and
                                actual in (wanted + e for e in (".inc", ".pp", ".pas"))):
            return None
        return f"include {name!r} links to {target}"
    if in_path is not None and \
            os.path.basename(in_path.replace("\\", "/")).lower() == os.path.basename(target).lower():
        return None
    heading = heading_of(top, target)
    if (heading or "").lower() == name.lower() or (heading is None and stem(target) == name.lower()):
        return None
    return f"uses {name!r} links to {target}, headed {heading!r}"


def check_cross_reference(site, top, links):
    """Problems of the links found in the listings, and what it printed."""
    problems = []
    with open(os.path.join(site, "units.html"), encoding="utf-8") as units_file:
        said = {(kind, state): int(number.replace(",", ""))
                for kind, state, number in COUNT.findall(units_file.read())}
    found = {kind: sum(1 for link in links if link[0] == kind) for kind in ("uses", "include")}
    print(f"uses names: {said.get(('uses', 'linked'))} linked, "
          f"{said.get(('uses', 'plain'))} plain; include directives: "
          f"{said.get(('includes', 'linked'))} linked, {said.get(('includes', 'plain'))} plain")
    if found["uses"] != said.get(("uses", "linked")) or \
            found["include"] != said.get(("includes", "linked")):
        problems.append(f"the listings hold {found['uses']} uses links and {found['include']} "
                        f"include links, units.html says {said}")
    by_kind = {kind: [link for link in links if link[0] == kind] for kind in ("uses", "include")}
    sample = []
    for kind, kind_links in by_kind.items():
        step = max(1, len(kind_links) // (SAMPLE // 2))
        sample.extend(kind_links[::step][:SAMPLE // 2])
    checked = 0
    for link in sample:
        problem = link_problem(top, link)
        checked += 1
        if problem:
            problems.append(problem)
    print(f"{checked} links checked against their targets "
          f"({sum(1 for link in sample if link[0] == 'uses')} uses, "
          f"{sum(1 for link in sample if link[0] == 'include')} include)")
    if checked < 100:
        problems.append(f"only {checked} links to check")
    return problems


def check_links(args):
    """Broken links of one page or index, and the number of links seen."""
    site, page_path = args
    with open(page_path, encoding="utf-8") as page_file:
        page = page_file.read()
    broken = []
    links = 0
    ids_of = {}
    for href in HREF.findall(page):
        if href.startswith(("http:", "https:")):
            continue
        links += 1
        target, _, fragment = href.partition("#")
        target_path = (page_path if not target else
                       os.path.normpath(os.path.join(os.path.dirname(page_path),
                                                     urllib.parse.unquote(target))))
        if not target_path.startswith(site) or not os.path.isfile(target_path):
            broken.append(f"{os.path.relpath(page_path, site)}: {href}")
            continue
        if fragment:
            if target_path not in ids_of:
                with open(target_path, encoding="utf-8") as target_file:
                    ids_of[target_path] = set(ID.findall(target_file.read()))
            if fragment not in ids_of[target_path]:
                broken.append(f"{os.path.relpath(page_path, site)}: {href}")
    return broken, links


def publish(arguments, top, files):
    shutil.rmtree(arguments.site, ignore_errors=True)
    started = time.monotonic()
    first = subprocess.run([arguments.program, "--search", top, arguments.site], capture_output=True,
                           text=True)
    seconds = time.monotonic() - started
    print(first.stderr.strip())
    if first.returncode != 0:
        print(f"FAILED: exit status {first.returncode}")
        return 1
    started = time.monotonic()
    again = subprocess.run([arguments.program, "--search", top, arguments.site], capture_output=True,
                           text=True)
    again_seconds = time.monotonic() - started
    print(again.stderr.strip())
    expected = f"0 pages written, {len(files)} unchanged, 0 failed"
    if again.returncode != 0 or expected not in again.stderr:
        print(f"FAILED: the run again should say {expected!r}")
        return 1
    size = sum(os.path.getsize(os.path.join(d, f))
               for d, _, names in os.walk(arguments.site) for f in names)
    print(f"{len(files)} sources published in {seconds:.2f} s, again in {again_seconds:.2f} s; "
          f"the site holds {size / 1e6:.0f} MB")
    return 0


def check(arguments, top, files):
    site = os.path.abspath(arguments.site)
    if not os.path.isfile(os.path.join(site, "index.html")):
        print(f"FAILED: no site in {site}; run 'publish' first")
        return 1
    problems = []
    lines = 0
    encodings = {}
    listing_links_found = []
    with concurrent.futures.ProcessPoolExecutor() as pool:
        for (problem, count, found), relative in zip(
                pool.map(check_page, [(top, site, f) for f in files], chunksize=64), files):
            lines += count
            listing_links_found.extend(found)
            if problem:
                problems.append(problem)
        pages = [os.path.join(d, f) for d, _, names in os.walk(site) for f in names
                 if f.endswith(".html")]
        links = 0
        for broken, seen in pool.map(check_links, [(site, p) for p in pages], chunksize=64):
            problems.extend(broken)
            links += seen
    for relative in files:
        with open(os.path.join(top, relative), "rb") as source:
            data = source.read()
        _, encoding = decoded_source(data)
        kind = "UTF-8 with bytes above 127" if encoding == "UTF-8" and max(data, default=0) > 127 \
            else encoding
        encodings[kind] = encodings.get(kind, 0) + 1
    print(f"{len(files)} pages read back, {lines} lines; encodings: " +
          ", ".join(f"{name} {n}" for name, n in sorted(encodings.items())))
    print(f"{len(pages)} pages and indexes, {links} links checked")
    problems.extend(check_cross_reference(site, top, listing_links_found))
    for problem in problems[:20]:
        print(f"FAILED {problem}")
    if problems:
        print(f"{len(problems)} problems")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["publish", "check"])
    parser.add_argument("--program")
    parser.add_argument("--site", required=True)
    arguments = parser.parse_args()
    top, files = corpus_top()
    if not files:
        skip_or_fail(f"{PACKAGE} is not installed (apt-get install {PACKAGE})")
    if arguments.mode == "publish":
        return publish(arguments, top, files)
    return check(arguments, top, files)


if __name__ == "__main__":
    sys.exit(main())
