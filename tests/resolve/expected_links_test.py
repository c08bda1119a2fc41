#!/usr/bin/env python3
"""The parts of expected_links.py that turn fpc's positions into identifiers and markers
into declarations, on small sources, without fpc: where fpc reports a use (at the
identifier, after it, after a call's arguments, at the qualifying unit) and how a
`deprecated` hint finds the name it belongs to."""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import expected_links  # noqa: E402


def code_of(text):
    return [token for token in expected_links.tokenize(text) if token.kind != "comment"]


def use_position(text, line, column, name):
    code = code_of(text)
    index = expected_links.use_index(code, line, column, expected_links.name_parts(name))
    return None if index is None else (code[index].line, code[index].column)


def declaration_position(text, name):
    code = code_of(text)
    marker = next(i for i, token in enumerate(code) if token.kind == "string"
                  and code[i - 1].is_word("deprecated"))
    index = expected_links.declaration_index(code, marker, expected_links.name_parts(name))
    return None if index is None else (code[index].line, code[index].column)


class UsePositions(unittest.TestCase):
    CASES = [
        # source, fpc's line and column, reported name, the identifier's start
        ("  Count := Count + 1;", 1, 9, "Count", (1, 3)),        # the token after a variable
        ("  Count := Count + 1;", 1, 18, "Count", (1, 12)),
        ("  x.F := 1;", 1, 5, "F", (1, 5)),                       # a field after a dot
        ("  R;", 1, 3, "R", (1, 3)),                              # a call without arguments
        ("  b.Add(f(1), 2); c;", 1, 17, "Add", (1, 5)),           # after a call's arguments
        ("  v := unit_a.Pick;", 1, 8, "Pick", (1, 15)),           # at the unit qualifying it
        ("uses a, unit_space.tools;", 1, 9, "unit_space.tools", (1, 9)),
        ("  x := u.sp.Tool;", 1, 17, "Tool", (1, 13)),
        ("  &type := 1;", 1, 9, "type", (1, 3)),
        ("  x := Foo {note} + 1;", 1, 19, "Foo", (1, 8)),        # a comment before the token
        ("  X :=\n    Y;", 2, 6, "Y", (2, 5)),
        ("  Y\n  ;", 2, 3, "Y", (1, 3)),
        ("  x := '\xc3\xa9' + Foo;", 1, 18, "Foo", (1, 15)),    # byte columns
        ("  inherited;", 1, 12, "Draw", None),                    # not spelled: no use
        ("  A := B;", 1, 9, "A", None),                           # not the name reported
        ("  P := TBox$1;", 1, 7, "TBox$1", None),
    ]

    def test_each_report_finds_the_identifier_it_names(self):
        for text, line, column, name, expected in self.CASES:
            with self.subTest(text=text, column=column):
                self.assertEqual(use_position(text, line, column, name), expected)


class DeclarationPositions(unittest.TestCase):
    CASES = [
        ("var\n  Level: Integer deprecated 'case1';", "Level", (2, 3)),
        ("procedure Put(A: Integer); overload; deprecated 'case2';", "Put", (1, 11)),
        ("type TFoo = class\n  function Clone: TFoo;\n  Next: TFoo;\nend deprecated 'c';",
         "TFoo", (1, 6)),
        ("unit a.b deprecated 'case4';", "a.b", (1, 6)),
        ("property P: Integer read GetP; deprecated 'case5';", "P", (1, 10)),
        ("const K = 5 deprecated 'case6';", "K", (1, 7)),
        ("type\n  TBox<T> = class end deprecated 'case7';", "TBox$1", (2, 3)),
        ("var\n  Total: Integer deprecated 'case9';", "Count", None),
    ]

    def test_each_marker_finds_its_declared_name(self):
        for text, name, expected in self.CASES:
            with self.subTest(text=text):
                self.assertEqual(declaration_position(text, name), expected)


class Tokens(unittest.TestCase):
    CASES = [
        ("{a\nb} X", "X", (2, 4)),
        ("(* x\n *) Y", "Y", (2, 5)),
        ("'it''s' Z", "Z", (1, 9)),
        ("// c {\nW", "W", (2, 1)),
        ("a\r\nb\rV", "V", (3, 1)),
        ("{ 'x } U", "U", (1, 8)),
    ]

    def test_lines_and_columns_survive_comments_strings_and_line_ends(self):
        for text, name, expected in self.CASES:
            with self.subTest(text=text):
                found = [(t.line, t.column) for t in code_of(text) if t.text == name]
                self.assertEqual(found, [expected])


class Accessors(unittest.TestCase):
    def test_an_accessor_is_found_past_the_index_parameters(self):
        text = "property Items[A: Integer; B: Integer]: Char read GetItem; deprecated 'c';"
        project = type("Project", (), {})()
        project.code = {"f": code_of(text)}
        index = expected_links.accessor_index(project, "GetItem", ("f", 1))
        self.assertEqual(project.code["f"][index].column, 51)
        self.assertIsNone(expected_links.accessor_index(project, "SetItem", ("f", 1)))


if __name__ == "__main__":
    unittest.main()
