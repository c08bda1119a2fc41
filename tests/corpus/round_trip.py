#!/usr/bin/env python3
"""Converts every Pascal file of Debian's Free Pascal sources with the built program, one
process per file, and checks that each page reads back exactly as its source.

For each page: the exit status is 0; the page has its head, listing block and foot; every
"<" in the listing begins one of the converter's tags and every "&" one of its
references; and the listing, with those tags removed and its references decoded by HTML's
rules (html.unescape, as a browser reads them), equals the source's lines joined by CR LF.

The same check run on the pages with their references written without any closing ";"
(how a browser would misread "&#381" or "&ltcc;") must find lines that do not read back:
that shows the check can tell the two apart.

Exit status 77 (skipped) when the corpus is not installed, unless CI=true.
"""
import argparse
import concurrent.futures
import html
import os
import re
import subprocess
import sys
import tempfile

PACKAGE = "fpc-source-3.2.2"
SUFFIXES = (".pas", ".pp", ".inc", ".lpr", ".dpr")
SKIPPED = 77

TAGS = re.compile(
    r"<FONT COLOR=NAVY><I>|</I></FONT>|<FONT COLOR=BLUE>|<FONT COLOR=GREEN>|</FONT>|<B>|</B>")
REFERENCE = re.compile(r"&(?:lt|gt|#38);?")
CLOSING_SEMICOLON = re.compile(r"(&lt|&gt|&#38);")
LINE_END = re.compile(rb"\r\n|\r|\n")
HEAD = re.compile(r"<HTML>\r\n<HEAD>\r\n<TITLE>Pascal source file: [^\r\n]*</TITLE>\r\n"
                  r"</HEAD>\r\n<BODY BGCOLOR=WHITE>\r\n<BR>\r\n<H1>Pascal source: [^\r\n]*"
                  r"</H1>\r\n<PRE><TT>")
FOOT = re.compile(r"</TT></PRE>\r\n<HR><FONT SIZE=2>Converted by CODEGLOW [^\r\n]*</FONT>\r\n"
                  r"</BODY>\r\n</HTML>\r\n$")


def corpus_files():
    try:
        listed = subprocess.run(["dpkg", "-L", PACKAGE], capture_output=True, text=True)
    except FileNotFoundError:
        return []
    if listed.returncode != 0:
        return []
    return sorted(path for path in listed.stdout.splitlines()
                  if path.lower().endswith(SUFFIXES) and os.path.isfile(path))


def source_lines(data):
    """The lines as the program reads them: a line ends at CR (with one LF after it), at
    LF alone, or before a Ctrl-Z, which ends the text."""
    data = data.split(b"\x1a", 1)[0]
    lines = LINE_END.split(data)
    if lines[-1] == b"":
        lines.pop()  # a line end at the end of the text starts no further line
    return [line.decode("latin-1") for line in lines]


def listing_problems(page, lines):
    """(problem or None, number of source lines that do not read back)."""
    head = HEAD.match(page)
    if not head:
        return "page head missing or malformed", len(lines)
    foot = FOOT.search(page)
    if not foot or foot.start() < head.end():
        return "page foot missing or malformed", len(lines)
    listing = TAGS.sub("", page[head.end():foot.start()])
    stray = listing.find("<")
    if stray >= 0:
        return f"a < that begins no tag: {listing[stray:stray + 30]!r}", len(lines)
    for ampersand in re.finditer("&", listing):
        if not REFERENCE.match(listing, ampersand.start()):
            at = ampersand.start()
            return f"an & that begins no reference: {listing[at:at + 30]!r}", len(lines)
    shown = html.unescape(listing).split("\r\n") if lines else [""]
    expected = lines if lines else [""]
    if len(shown) != len(expected):
        return f"{len(shown)} lines shown, {len(expected)} in the source", len(lines)
    differing = [n for n, (a, b) in enumerate(zip(shown, expected), 1) if a != b]
    if differing:
        n = differing[0]
        return (f"{len(differing)} lines differ, first line {n}: shown {shown[n - 1]!r}, "
                f"source {expected[n - 1]!r}"), len(differing)
    return None, 0


def check_file(program, source, work_dir, index):
    page_path = os.path.join(work_dir, f"{index}.htm")
    run = subprocess.run([program, source, page_path], stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL)
    with open(source, "rb") as f:
        lines = source_lines(f.read())
    if run.returncode != 0:
        return source, len(lines), f"exit status {run.returncode}: {run.stdout!r}", 0
    with open(page_path, "rb") as f:
        page = f.read().decode("latin-1")
    os.remove(page_path)
    problem, _ = listing_problems(page, lines)
    # The same page with every reference left open, as a browser would then read it.
    _, misread = listing_problems(CLOSING_SEMICOLON.sub(r"\1", page), lines)
    return source, len(lines), problem, misread


def self_test():
    """The check itself must reject what a browser misreads and accept what it reads."""
    page = ("<HTML>\r\n<HEAD>\r\n<TITLE>Pascal source file: t.pas</TITLE>\r\n</HEAD>\r\n"
            "<BODY BGCOLOR=WHITE>\r\n<BR>\r\n<H1>Pascal source: T.PAS</H1>\r\n<PRE><TT>{}"
            "</TT></PRE>\r\n<HR><FONT SIZE=2>Converted by CODEGLOW 1 &#169 <A HREF=x>x</A>"
            "</FONT>\r\n</BODY>\r\n</HTML>\r\n")
    cases = [
        ("a&#38;1", ["a&1"], True), ("a&#381", ["a&1"], False),
        ("T&ltS&gt;;", ["T<S>;"], True), ("T&ltS&gt;", ["T<S>;"], False),
        ("a&lt;cc;", ["a<cc;"], True), ("a&ltcc;", ["a<cc;"], False),
        ("<B>x</B>\r\ny", ["x", "y"], True), ("<I>x</I>", ["x"], False),
        ("a&amp;b", ["a&b"], False), ("x", ["y"], False),
    ]
    for listing, lines, reads_back in cases:
        problem, _ = listing_problems(page.replace("{}", listing), lines)
        if (problem is None) != reads_back:
            sys.exit(f"self test failed on {listing!r}: {problem}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="the built codeglow")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--limit", type=int, default=0, help="check only the first N files")
    options = parser.parse_args()

    self_test()
    files = corpus_files()
    if not files:
        print(f"SKIPPED: the corpus is not installed (apt-get install {PACKAGE})")
        # CI installs the corpus, so there a missing corpus is a failure, not a skip.
        return 1 if os.environ.get("CI") == "true" else SKIPPED
    if options.limit:
        files = files[:options.limit]

    failures, line_count, misread_lines, misread_files = [], 0, 0, 0
    with tempfile.TemporaryDirectory(prefix="codeglow-corpus-") as work_dir:
        with concurrent.futures.ProcessPoolExecutor(options.jobs) as pool:
            results = pool.map(check_file, [options.program] * len(files), files,
                               [work_dir] * len(files), range(len(files)), chunksize=32)
            for source, lines, problem, misread in results:
                line_count += lines
                misread_lines += misread
                misread_files += misread > 0
                if problem:
                    failures.append(f"{source}: {problem}")

    print(f"{len(files)} files, {line_count} lines converted; "
          f"{len(files) - len(failures)} pages read back exactly")
    print(f"with references left open, {misread_lines} lines in {misread_files} files "
          f"would not read back")
    for failure in failures[:20]:
        print("FAILED", failure)
    if failures:
        print(f"{len(failures)} of {len(files)} pages do not read back as their source")
        return 1
    if misread_lines == 0 and not options.limit:
        print("FAILED: the check found nothing wrong with open references; it cannot tell")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
