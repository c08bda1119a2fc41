#!/usr/bin/env python3
"""Compiles every fixture project of tests/data/resolve with Free Pascal and writes, as
JSON, where each identifier there must link: the answers come from the compiler.

Each candidate declaration in the fixtures is marked `deprecated 'caseN'` (or 'caseN_a'),
and fpc names that marker in a warning at every use it resolves to that declaration. Each
such warning becomes a link: the use (file, line, first byte column, name) and the
declaration (found from the marker and the declared name the warning gives). Comments
right after a use add what the compiler proves by keeping silent there: `{not:case7}` (this
use does not resolve to case7's declaration), `{result:case7}` (it is the result of case7's
function, not a call of it) and `{unlinked}` (no declaration of the fixtures). Markers
'offN' sit in branches the conditionals leave out: fpc must never report them, and a
`{not:offN}` names each.

Fails (status 1) when a project does not compile, when a marker is declared twice, never
linked or misplaced, when fpc reports a use the source does not spell where fpc says, when
a marker comment says what the compiler contradicts, or when fewer than MINIMUM_CASES
markers are linked. Exit status 77 when fpc is not installed.
"""
import argparse
import bisect
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
MINIMUM_CASES = 150
SOURCE_SUFFIXES = (".pas", ".pp", ".inc", ".lpr")
FIXTURES = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                         "..", "data", "resolve"))
KINDS = ("links", "not_links", "results", "unlinked")

WARNING = re.compile(r'^(?P<file>.+)\((?P<line>\d+),(?P<column>\d+)\) Warning: '
                     r'(?:Symbol|Unit) "(?P<name>[^"]+)" is deprecated: "(?P<marker>[^"]*)"$')
PROBLEM = re.compile(r"\) (?:Error|Fatal): |^(?:Error|Fatal): ")
MARKER = r"(?:case|off)\d+(?:_[a-z0-9]+)?"
CASE_MARKER = re.compile(r"^case\d+(?:_[a-z0-9]+)?$")
OFF_MARKER = re.compile(r"^off\d+(?:_[a-z0-9]+)?$")
NEGATIVE_COMMENT = re.compile(r"^\{not:(" + MARKER + r"(?:," + MARKER + r")*)\}$")
RESULT_COMMENT = re.compile(r"^\{result:(case\d+(?:_[a-z0-9]+)?)\}$")
UNLINKED_COMMENT = "{unlinked}"
DECLARING_KEYWORDS = {"procedure", "function", "constructor", "destructor", "property",
                      "unit", "program", "operator"}
TOKEN = re.compile(r"""
    (?P<newline>\r\n|\r|\n)
  | (?P<space>[ \t\f\x1a]+)
  | (?P<comment>\{[^}]*\}?|\(\*(?:.|[\r\n])*?(?:\*\)|$)|//[^\r\n]*)
  | (?P<string>(?:'[^'\r\n]*'?|\#\$?[0-9A-Fa-f]+)+)
  | (?P<ident>&?[A-Za-z_][A-Za-z0-9_]*)
  | (?P<number>\$[0-9A-Fa-f]+|%[01]+|&[0-7]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)
  | (?P<symbol>:=|<=|>=|<>|\.\.|\(\.|\.\)|[^\s])
""", re.VERBOSE)


class FixtureError(Exception):
    pass


# --- Tokens -------------------------------------------------------------------------------

class Token:
    __slots__ = ("kind", "text", "line", "column")

    def __init__(self, kind, text, line, column):
        self.kind, self.text, self.line, self.column = kind, text, line, column

    def is_word(self, word):
        return self.kind == "ident" and self.text.lower() == word

    def bare(self):
        """The identifier without the `&` that lets a reserved word be a name."""
        return self.text.lstrip("&")


def tokenize(text):
    """Pascal tokens with 1-based lines and byte columns (text is decoded as latin-1)."""
    tokens, line, line_start = [], 1, 0
    for match in TOKEN.finditer(text):
        kind, value = match.lastgroup, match.group()
        if kind == "newline":
            line, line_start = line + 1, match.end()
            continue
        if kind != "space":
            tokens.append(Token(kind, value, line, match.start() - line_start + 1))
        for ending in re.finditer(r"\r\n|\r|\n", value):  # a comment over several lines
            line, line_start = line + 1, match.start() + ending.end()
    return tokens


def name_parts(name):
    """The name fpc gives as its dotted parts, lower case, less what fpc adds to a generic's
    name ('TBox$1')."""
    return name.split("$", 1)[0].lower().split(".")


def spells(code, start, parts):
    """Whether the code tokens from start spell the dotted name."""
    if start < 0 or start + 2 * len(parts) - 1 > len(code):
        return False
    for number, part in enumerate(parts):
        token = code[start + 2 * number]
        if token.kind != "ident" or token.bare().lower() != part:
            return False
        if number and code[start + 2 * number - 1].text != ".":
            return False
    return True


def spelling(code, start, parts):
    """The dotted name as the source spells it from code[start]."""
    return ".".join(code[start + 2 * number].bare() for number in range(len(parts)))


def group_start(code, index):
    """The index of the bracket that opens the group code[index] closes, if it closes one."""
    pairs = {")": "(", "]": "["}
    if code[index].text not in pairs:
        return None
    depth = 0
    for back in range(index, -1, -1):
        if code[back].text in pairs:
            depth += 1
        elif code[back].text in pairs.values():
            depth -= 1
            if depth == 0:
                return back
    return None


# --- A fixture project --------------------------------------------------------------------

class Project:
    """One program with its units and include files, all under one folder."""

    def __init__(self, folder):
        self.folder = folder
        self.paths = project_sources(folder)
        self.tokens = {path: tokenize(read_source(path)) for path in self.paths}
        self.code = {path: [token for token in tokens if token.kind != "comment"]
                     for path, tokens in self.tokens.items()}
        self.program = main_program(self)
        self.markers = find_markers(self)

    def place(self, path, index, parts=None):
        code = self.code[path]
        token = code[index]
        name = spelling(code, index, parts) if parts else token.bare()
        return {"file": relative(path), "line": token.line, "column": token.column,
                "name": name}


def project_sources(folder):
    sources = []
    for parent, subfolders, files in os.walk(folder):
        subfolders.sort()
        sources += [os.path.join(parent, name) for name in sorted(files)
                    if name.lower().endswith(SOURCE_SUFFIXES)]
    return sources


def read_source(path):
    with open(path, "rb") as source:
        return source.read().decode("latin-1")


def relative(path):
    return os.path.relpath(path, FIXTURES).replace(os.sep, "/")


def main_program(project):
    programs = [path for path in project.paths
                if os.path.dirname(path) == project.folder and project.code[path]
                and project.code[path][0].is_word("program")]
    if len(programs) != 1:
        raise FixtureError(f"{relative(project.folder)}: {len(programs)} program files in its "
                           "folder, expected one")
    return programs[0]


def find_markers(project):
    """Marker -> (file, index of its string in the file's code tokens)."""
    markers = {}
    for path, code in project.code.items():
        for index in range(1, len(code)):
            if not (code[index].kind == "string" and code[index - 1].is_word("deprecated")):
                continue
            marker = code[index].text.strip("'")
            if not (CASE_MARKER.match(marker) or OFF_MARKER.match(marker)):
                raise FixtureError(f"{relative(path)}:{code[index].line}: marker '{marker}' "
                                   "is neither caseN nor offN")
            if marker in markers:
                raise FixtureError(f"marker '{marker}' is declared twice")
            markers[marker] = (path, index)
    return markers


# --- The compiler's answers ---------------------------------------------------------------

def compile_project(fpc, project):
    """The deprecation warnings, in fpc's order and each once, of compiling the project in
    a temporary folder: every unit built anew, nothing linked."""
    folders = sorted({os.path.dirname(path) for path in project.paths})
    with tempfile.TemporaryDirectory(prefix="resolve-") as output:
        command = [fpc, "-B", "-vwb", "-Cn", "-FU" + output, "-FE" + output]
        command += ["-Fu" + folder for folder in folders]
        command += ["-Fi" + folder for folder in folders]
        command.append(project.program)
        run = subprocess.run(command, cwd=output, capture_output=True, text=True,
                             errors="replace")
    lines = (run.stdout + run.stderr).splitlines()
    problems = [line for line in lines if PROBLEM.search(line)]
    if run.returncode != 0 or problems:
        shown = "\n  ".join(problems or lines[-5:])
        raise FixtureError(f"{relative(project.program)} does not compile "
                           f"(status {run.returncode}):\n  {shown}")
    warnings, seen = [], set()
    for line in lines:
        match = WARNING.match(line)
        if not match:
            continue
        warning = (os.path.realpath(match["file"]), int(match["line"]), int(match["column"]),
                   match["name"], match["marker"])
        if warning not in seen:  # a generic's body is reported once per specialization
            seen.add(warning)
            warnings.append(warning)
    return warnings


def is_declaring(code, index, parts):
    before = code[index - 1] if index > 0 else None
    after_index = index + 2 * len(parts) - 1
    after = code[after_index] if after_index < len(code) else None
    if before is not None and before.kind == "ident" and before.text.lower() in DECLARING_KEYWORDS:
        return True
    return after is not None and after.text in (":", "=", "<")


def declaration_index(code, marker_index, parts):
    """The identifier a `deprecated` hint belongs to: the nearest one before it that bears
    the declared name in a declaring place (the first part of a dotted unit name)."""
    for index in range(marker_index - 2, -1, -1):
        if spells(code, index, parts) and is_declaring(code, index, parts):
            return index
    return None


def qualified_parts(code, start):
    """The later identifiers of a dotted chain from code[start]: fpc reports a routine
    named with its unit (`Unit.Name(...)`) at the unit's name."""
    parts, index = [], start
    while index + 2 < len(code) and code[index].kind == "ident" \
            and code[index + 1].text == "." and code[index + 2].kind == "ident":
        index += 2
        parts.append(index)
    return parts


def use_index(code, line, column, parts, positions=None):
    """The first code token of the name fpc reports at (line, column). fpc gives the
    position of the identifier (a field after a dot, a call without arguments), of the
    token after it (a variable, a type), of the token after a call's arguments, or of the
    unit that qualifies a routine. None when the name is not spelled there. positions, the
    tokens' (line, column) in order, finds the place at once in a large source."""
    if positions is None:
        positions = [(token.line, token.column) for token in code]
    following = bisect.bisect_left(positions, (line, column))
    candidates = []
    if following < len(code) and (code[following].line, code[following].column) == (line, column):
        candidates.append(following)
        candidates += qualified_parts(code, following)
    if following > 0:
        candidates.append(following - 1)
        opening = group_start(code, following - 1)
        if opening is not None and opening > 0:
            candidates.append(opening - 1)
    for index in candidates:
        for start in (index, index - 2 * (len(parts) - 1)):
            if spells(code, start, parts):
                return start
    return None


def accessor_index(project, accessor, property_at):
    """Where the property declared at property_at names the accessor after `read` or
    `write`; None when that is no property or names no such accessor."""
    path, start = property_at
    code = project.code[path]
    if start == 0 or not code[start - 1].is_word("property"):
        return None
    depth = 0
    for index in range(start, len(code) - 1):
        depth += {"[": 1, "]": -1}.get(code[index].text, 0)
        if depth == 0 and (code[index].text == ";" or code[index].is_word("deprecated")):
            return None
        if (code[index].is_word("read") or code[index].is_word("write")) \
                and code[index + 1].is_word(accessor.lower()):
            return index + 1
    return None


def accessor_link(project, warning, target, links):
    """A property's getter or setter is reported at the property's use, after the
    property's own warning on that line: the link it proves is from the accessor's name in
    the property declaration."""
    path, line = warning[0], warning[1]
    for link in reversed(links):
        if link["use_at"][0] != path or link["line"] != line or "declared_at" not in link:
            continue
        index = accessor_index(project, target["name"], link["declared_at"])
        if index is not None:
            declaration_path = link["declared_at"][0]
            return {**project.place(declaration_path, index), "case": warning[4],
                    "declaration": target, "use_at": (declaration_path, index)}
    return None


def declaration_of(project, marker, name, declared):
    """(file, index) of the declaration the marker belongs to, looked up once."""
    if marker not in declared:
        path, marker_index = project.markers[marker]
        index = declaration_index(project.code[path], marker_index, name_parts(name))
        if index is None:
            raise FixtureError(f"{relative(path)}: no declaration of {name} before '{marker}'")
        declared[marker] = (path, index)
    return declared[marker]


def compiler_links(fpc, project):
    """The links fpc's warnings prove, each use and case once."""
    links, declared, seen = [], {}, set()
    for warning in compile_project(fpc, project):
        path, line, column, name, marker = warning
        where = f"{relative(path)}({line},{column})"
        if marker not in project.markers:
            raise FixtureError(f"{where}: fpc reports '{marker}', which no fixture declares")
        if OFF_MARKER.match(marker):
            raise FixtureError(f"{where}: '{marker}' is reported, so its branch is compiled")
        if path not in project.code:
            raise FixtureError(f"{where}: fpc reports a use outside the fixture project")
        declared_at = declaration_of(project, marker, name, declared)
        target = project.place(*declared_at, name_parts(name))
        index = use_index(project.code[path], line, column, name_parts(name))
        if index is not None:
            link = {**project.place(path, index, name_parts(name)), "case": marker,
                    "declaration": target, "use_at": (path, index), "declared_at": declared_at}
        else:
            link = accessor_link(project, warning, target, links)
            if link is None:
                raise FixtureError(f"{where}: fpc reports {name} ('{marker}'), which the "
                                   "source does not spell there")
        key = (link["use_at"], marker)
        if key not in seen:  # an accessor is reported at each use of its property
            seen.add(key)
            links.append(link)
    return links


# --- What the fixtures say in comments ----------------------------------------------------

def comments_after_uses(project, path):
    """(index of the identifier in the code, marker comment) for each marker comment."""
    code_index = -1
    for token in project.tokens[path]:
        if token.kind != "comment":
            code_index += 1
            continue
        if not (token.text == UNLINKED_COMMENT or NEGATIVE_COMMENT.match(token.text)
                or RESULT_COMMENT.match(token.text)):
            continue
        if code_index < 0 or project.code[path][code_index].kind != "ident":
            raise FixtureError(f"{relative(path)}:{token.line}: {token.text} follows no "
                               "identifier")
        yield code_index, token.text


def comment_expectations(project, links):
    """The negatives, results and unlinked uses the comments name, each checked against
    what fpc reported at that use."""
    linked_at = {}
    for link in links:
        linked_at.setdefault(link["use_at"], set()).add(link["case"])
    found = {"not_links": [], "results": [], "unlinked": []}
    for path in project.paths:
        for index, comment in comments_after_uses(project, path):
            use = project.place(path, index)
            cases = linked_at.get((path, index), set())
            where = f"{use['file']}:{use['line']}: {use['name']}"
            if comment == UNLINKED_COMMENT:
                if cases:
                    raise FixtureError(f"{where} is marked unlinked, but fpc resolves it to "
                                       f"{sorted(cases)}")
                found["unlinked"].append(use)
                continue
            result = RESULT_COMMENT.match(comment)
            named = [result.group(1)] if result else \
                NEGATIVE_COMMENT.match(comment).group(1).split(",")
            for marker in named:
                if marker not in project.markers:
                    raise FixtureError(f"{where}: {comment} names '{marker}', which this "
                                       "project does not declare")
                if marker in cases:
                    raise FixtureError(f"{where} must not resolve to '{marker}' itself, but "
                                       "fpc says it does")
                kind = "results" if result else "not_links"
                found[kind].append({**use, "case": marker,
                                    "declaration": silent_target(project, marker, use, links)})
    return found


def silent_target(project, marker, use, links):
    """The declaration a comment's marker stands for: one fpc links elsewhere, or, for an
    'off' marker, the declaration of the use's name in the branch left out."""
    for link in links:
        if link["case"] == marker:
            return link["declaration"]
    if CASE_MARKER.match(marker):
        raise FixtureError(f"{use['file']}:{use['line']}: '{marker}' is never linked, so "
                           "what a comment says of it proves nothing")
    path, marker_index = project.markers[marker]
    parts = name_parts(use["name"])
    index = declaration_index(project.code[path], marker_index, parts)
    if index is None:
        raise FixtureError(f"{relative(path)}: no declaration of {use['name']} before "
                           f"'{marker}'")
    return project.place(path, index, parts)


# --- The table ----------------------------------------------------------------------------

def project_expectations(fpc, folder):
    project = Project(folder)
    links = compiler_links(fpc, project)
    found = {"links": links, **comment_expectations(project, links)}
    linked = {link["case"] for link in links}
    negated = {entry["case"] for entry in found["not_links"]}
    for marker in project.markers:
        if CASE_MARKER.match(marker) and marker not in linked:
            raise FixtureError(f"fpc never links '{marker}' to a use")
        if OFF_MARKER.match(marker) and marker not in negated:
            raise FixtureError(f"no {{not:{marker}}} names '{marker}', so it proves nothing")
    for link in links:
        del link["use_at"]
        link.pop("declared_at", None)
    return found, project.markers


def project_folders(only):
    names = sorted(name for name in os.listdir(FIXTURES)
                   if os.path.isdir(os.path.join(FIXTURES, name)))
    unknown = sorted(set(only) - set(names))
    if unknown:
        raise FixtureError("no such fixture project: " + ", ".join(unknown))
    return [os.path.join(FIXTURES, name) for name in names if not only or name in only]


def check_markers_unique(results):
    owner = {}
    for _, markers in results:
        for marker, (path, _) in markers.items():
            if marker in owner:
                raise FixtureError(f"marker '{marker}' is declared in {relative(owner[marker])} "
                                   f"and in {relative(path)}")
            owner[marker] = path


def entry_order(entry):
    return (entry["file"], entry["line"], entry["column"], entry.get("case", ""))


def fpc_version(fpc):
    return subprocess.run([fpc, "-iV"], capture_output=True, text=True).stdout.strip()


def build_table(fpc, jobs, only):
    with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        results = list(pool.map(lambda folder: project_expectations(fpc, folder),
                                project_folders(only)))
    check_markers_unique(results)
    table = {"fpc": fpc_version(fpc), "cases": 0, **{kind: [] for kind in KINDS}}
    for found, _ in results:
        for kind in KINDS:
            table[kind] += found[kind]
    for kind in KINDS:
        table[kind].sort(key=entry_order)
    table["cases"] = len({link["case"] for link in table["links"]})
    if table["cases"] < MINIMUM_CASES and not only:
        raise FixtureError(f"only {table['cases']} cases are linked, at least "
                           f"{MINIMUM_CASES} are needed")
    return table


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--output", default="-", help="the JSON file to write (- for stdout)")
    parser.add_argument("--fpc", default=shutil.which("fpc"), help="the compiler to run")
    parser.add_argument("--jobs", type=int, default=2, help="projects compiled at once")
    parser.add_argument("--project", action="append", default=[],
                        help="only this fixture project (repeatable; the number of cases is "
                             "not checked then)")
    arguments = parser.parse_args()
    if not arguments.fpc or not os.path.isfile(arguments.fpc):
        print("SKIPPED: fpc not installed (Debian: apt-get install fpc)")
        return SKIPPED
    try:
        table = build_table(arguments.fpc, max(1, arguments.jobs), arguments.project)
    except FixtureError as error:
        print(f"FAILED: {error}", file=sys.stderr)
        return 1
    text = json.dumps(table, indent=1) + "\n"
    if arguments.output == "-":
        sys.stdout.write(text)
    else:
        with open(arguments.output, "w", encoding="utf-8") as output:
            output.write(text)
    print(f"{table['cases']} cases: " + ", ".join(f"{len(table[kind])} {kind}"
                                                   for kind in KINDS), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
