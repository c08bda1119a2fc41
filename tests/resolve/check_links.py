#!/usr/bin/env python3
"""Reads the resolver's links for the fixture projects (resolve_links) against the table
the compiler proved (expected_links.py): every use fpc resolves must link to the
declaration fpc names, a use a comment rules out must not link there, a function's
result must be its result and not a call, and a use fpc leaves unresolved must not link.
Every other link must at least point at a declaration of the same name.

Prints the share of proved uses linked per project and each difference; exit 1 when a
link is wrong, a proved use is not linked that known_misses.txt does not list, or one
it lists links; 77 when the expected table is missing.
"""
import argparse
import collections
import json
import os
import subprocess
import sys

SKIPPED = 77


def use_key(entry):
    return (entry["file"], entry["line"], entry["column"])


def declaration_key(entry):
    return (entry["file"], entry["line"], entry["column"])


def read_links(resolver, fixtures, interfaces):
    command = [resolver] + (["--interfaces"] if interfaces else []) + [fixtures]
    output = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    links = {}
    for line in output.splitlines():
        fields = line.split("\t")
        use = (fields[0], int(fields[1]), int(fields[2]))
        links[use] = {"name": fields[3], "kind": fields[4],
                      "declaration": (fields[5], int(fields[6]), int(fields[7])),
                      "declared": fields[8]}
    return links


def where(entry):
    return f'{entry["file"]}:{entry["line"]}:{entry["column"]} {entry["name"]}'


def read_known_misses(path):
    """The uses listed as known misses, each as file:line:column name."""
    misses = set()
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            line = line.split("#", 1)[0].split()
            if line:
                misses.add(" ".join(line))
    return misses


def check(expected, links, known_misses):
    problems = []
    proved = collections.Counter()
    linked = collections.Counter()
    for entry in expected["links"]:
        project = entry["file"].split("/")[0]
        proved[project] += 1
        got = links.get(use_key(entry))
        want = declaration_key(entry["declaration"])
        if got is None:
            if where(entry) not in known_misses:
                problems.append(f'{where(entry)}: not linked; fpc: {entry["case"]} at {want}')
        elif where(entry) in known_misses:
            problems.append(f"{where(entry)}: linked now, but listed as a known miss")
        if got is not None and (got["declaration"] != want or got["kind"] == "result"):
            problems.append(f'{where(entry)}: linked to {got["kind"]} {got["declaration"]}; '
                            f'fpc: {entry["case"]} at {want}')
        if got is not None and got["declaration"] == want and got["kind"] != "result":
            linked[project] += 1
    for entry in expected["not_links"]:
        got = links.get(use_key(entry))
        if got is not None and got["declaration"] == declaration_key(entry["declaration"]):
            problems.append(f'{where(entry)}: linked to {entry["case"]}, which fpc rules out')
    for entry in expected["results"]:
        got = links.get(use_key(entry))
        want = declaration_key(entry["declaration"])
        if got is None or got["kind"] != "result" or got["declaration"] != want:
            problems.append(f'{where(entry)}: not the result of {entry["case"]} ({got})')
    for entry in expected["unlinked"]:
        got = links.get(use_key(entry))
        if got is not None:
            problems.append(f'{where(entry)}: linked to {got["declaration"]}; fpc: to nothing '
                            "of the fixtures")
    for use, got in links.items():
        name, declared = got["name"].lower(), got["declared"].lower()
        # A dotted unit's name in code: its last part stands for the unit.
        dotted_unit = got["kind"] == "module" and declared.endswith("." + name)
        if got["kind"] != "result" and name != declared and not dotted_unit:
            problems.append(f"{use[0]}:{use[1]}:{use[2]} {got['name']}: linked to "
                            f"{got['declared']} at {got['declaration']}")
    return problems, proved, linked


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--expected", required=True)
    parser.add_argument("--resolver", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--known-misses", required=True)
    parser.add_argument("--interfaces", action="store_true",
                        help="resolve each source against the other units' interfaces only")
    options = parser.parse_args()
    if not os.path.exists(options.expected):
        print(f"SKIPPED: {options.expected} is missing (fpc is not installed)")
        return SKIPPED
    with open(options.expected, encoding="utf-8") as stream:
        expected = json.load(stream)
    links = read_links(options.resolver, options.fixtures, options.interfaces)
    problems, proved, linked = check(expected, links, read_known_misses(options.known_misses))
    for project in sorted(proved):
        print(f"{project:20} {linked[project]:4} of {proved[project]:4} proved uses linked")
    print(f"{'all':20} {sum(linked.values()):4} of {sum(proved.values()):4}; "
          f"{len(links)} links in all")
    for problem in problems:
        print("FAILED " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
