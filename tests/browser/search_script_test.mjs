// The search box's script in node: its ranking on a table of names, the word-start rule,
// and the data codeglow-site writes for a small tree read back through the script: names,
// pages, and the lines of words against grep.
//
//   node search_script_test.mjs --program build/codeglow-site
import assert from "node:assert";
import fs from "node:fs";
import path from "node:path";
import test from "node:test";

import { FIXTURE, HOSTILE_FILE, HOSTILE_DIR, compareLines, grepLines, loadSearch, publishFixture } from "./search_support.mjs";

const program = process.argv[process.argv.indexOf("--program") + 1];
const published = publishFixture(program);
const { api, search } = loadSearch(published.site);
const core = api.core;

// A table of names as declarations of a tree, path indexes into PATHS.
const PATHS = ["packages/fcl-base/src/contnrs.pp", "compiler/cclasses.pas", "rtl/unix/sysutils.pp",
  "rtl/win32/sysutils.pp", "rtl/inc/compproc.inc", "rtl/objpas/classes/classesh.inc",
  "packages/fcl-base/src/deep/more/lists.pp"];
const ENTRIES = [
  { name: "TFPHashList", kind: "class", path: 0, line: 4 },
  { name: "TFPHashList", kind: "class", path: 1, line: 9 },
  { name: "TFPHashList.Add", kind: "function", path: 0, line: 11 },
  { name: "TFPHashList.AddStr", kind: "function", path: 0, line: 20 },
  { name: "TFPHashObjectList", kind: "class", path: 0, line: 30 },
  { name: "TFPList", kind: "class", path: 5, line: 2 },
  { name: "TList", kind: "class", path: 5, line: 4 },
  { name: "TList.Add", kind: "function", path: 6, line: 7 },
  { name: "fpc_hugeptr_add_longint", kind: "function", path: 4, line: 836 },
  { name: "fpc_AnsiStr_Concat", kind: "procedure", path: 4, line: 301 },
  { name: "sysutils", kind: "unit", path: 3, line: 0 },
  { name: "sysutils", kind: "unit", path: 2, line: 0 },
  { name: "SysUtilsHelper", kind: "class", path: 6, line: 3 },
  { name: "HashListItem", kind: "field", path: 0, line: 40 },
  { name: "THashList", kind: "record", path: 6, line: 50 },
  { name: "tpnumlib", kind: "unit", path: 2, line: 0 },
  { name: "TPointArray", kind: "class", path: 5, line: 70 },
  { name: "TPoint", kind: "record", path: 5, line: 60 },
  { name: "tpascal", kind: "unit", path: 3, line: 0 },
  { name: "TPasArray", kind: "class", path: 6, line: 80 },
];
const TABLES = [core.tableOfPaths(PATHS), core.tableOfEntries(ENTRIES)];

function ranked(query) {
  return core.rankNames(query, TABLES, PATHS, null).rows.map((r) =>
    r.kind === "file" ? PATHS[r.path] : `${r.name}@${PATHS[r.path]}`);
}

test("ranking: exact, prefix, word starts, substring; units and types first; shorter paths first", () => {
  const table = [
    ["TFPHashList.Add", ["TFPHashList.Add@packages/fcl-base/src/contnrs.pp",
      "TFPHashList.AddStr@packages/fcl-base/src/contnrs.pp"]],
    ["tfphashlist", ["TFPHashList@compiler/cclasses.pas", "TFPHashList@packages/fcl-base/src/contnrs.pp",
      "TFPHashList.Add@packages/fcl-base/src/contnrs.pp", "TFPHashList.AddStr@packages/fcl-base/src/contnrs.pp"]],
    ["fphl", ["TFPHashList@compiler/cclasses.pas", "TFPHashList@packages/fcl-base/src/contnrs.pp",
      "TFPHashList.Add@packages/fcl-base/src/contnrs.pp", "TFPHashList.AddStr@packages/fcl-base/src/contnrs.pp",
      "fpc_hugeptr_add_longint@rtl/inc/compproc.inc", "TFPHashObjectList@packages/fcl-base/src/contnrs.pp"]],
    ["FPHashL", ["TFPHashList@compiler/cclasses.pas", "TFPHashList@packages/fcl-base/src/contnrs.pp",
      "TFPHashList.Add@packages/fcl-base/src/contnrs.pp", "TFPHashList.AddStr@packages/fcl-base/src/contnrs.pp"]],
    ["SYSUTILS", ["sysutils@rtl/unix/sysutils.pp", "sysutils@rtl/win32/sysutils.pp",
      "SysUtilsHelper@packages/fcl-base/src/deep/more/lists.pp", "rtl/unix/sysutils.pp", "rtl/win32/sysutils.pp"]],
    ["add", ["TFPHashList.Add@packages/fcl-base/src/contnrs.pp", "TList.Add@packages/fcl-base/src/deep/more/lists.pp",
      "TFPHashList.AddStr@packages/fcl-base/src/contnrs.pp", "fpc_hugeptr_add_longint@rtl/inc/compproc.inc"]],
    ["hashlist", ["HashListItem@packages/fcl-base/src/contnrs.pp", "THashList@packages/fcl-base/src/deep/more/lists.pp",
      "TFPHashList@compiler/cclasses.pas", "TFPHashList@packages/fcl-base/src/contnrs.pp",
      "TFPHashList.Add@packages/fcl-base/src/contnrs.pp", "TFPHashList.AddStr@packages/fcl-base/src/contnrs.pp"]],
    ["classesh.inc", ["rtl/objpas/classes/classesh.inc"]],
    ["rtl/objpas/classes/classesh.inc", ["rtl/objpas/classes/classesh.inc"]],
    ["fac", ["fpc_AnsiStr_Concat@rtl/inc/compproc.inc"]],
    ["tl", ["TList@rtl/objpas/classes/classesh.inc", "TList.Add@packages/fcl-base/src/deep/more/lists.pp",
      "THashList@packages/fcl-base/src/deep/more/lists.pp", "TFPList@rtl/objpas/classes/classesh.inc"]],
    // Among prefixes: the names whose initials the letters are, then those whose initials
    // they begin, then the rest, whatever their kinds.
    ["tp", ["TPoint@rtl/objpas/classes/classesh.inc", "TPointArray@rtl/objpas/classes/classesh.inc",
      "TPasArray@packages/fcl-base/src/deep/more/lists.pp", "tpnumlib@rtl/unix/sysutils.pp", "tpascal@rtl/win32/sysutils.pp"]],
    ["tpa", ["TPasArray@packages/fcl-base/src/deep/more/lists.pp", "tpascal@rtl/win32/sysutils.pp",
      "TPointArray@rtl/objpas/classes/classesh.inc"]],
    ["zzz", []],
  ];
  for (const [query, expected] of table) {
    assert.deepEqual(ranked(query).slice(0, expected.length), expected, query);
  }
  assert.deepEqual(ranked("  "), []);
});

test("among equals, the site's target's code before another platform's, whatever the paths' lengths", () => {
  // PATHS[3], rtl/win32, as a site for x86_64-linux sees it, then PATHS[2], rtl/unix, as one
  // for x86_64-win64 does.
  const table = [
    ["0001000", ["sysutils@rtl/unix/sysutils.pp", "sysutils@rtl/win32/sysutils.pp",
      "SysUtilsHelper@packages/fcl-base/src/deep/more/lists.pp", "rtl/unix/sysutils.pp", "rtl/win32/sysutils.pp"]],
    ["0010000", ["sysutils@rtl/win32/sysutils.pp", "sysutils@rtl/unix/sysutils.pp",
      "SysUtilsHelper@packages/fcl-base/src/deep/more/lists.pp", "rtl/win32/sysutils.pp", "rtl/unix/sysutils.pp"]],
  ];
  for (const [others, expected] of table) {
    const rows = core.rankNames("sysutils", TABLES, PATHS, null, others).rows.map((r) =>
      r.kind === "file" ? PATHS[r.path] : `${r.name}@${PATHS[r.path]}`);
    assert.deepEqual(rows.slice(0, expected.length), expected, others);
  }
  // The match comes first still: another platform's exact name before the target's prefix.
  const tpRows = core.rankNames("tpascal", TABLES, PATHS, null, "0001000").rows;
  assert.equal(`${tpRows[0].name}@${PATHS[tpRows[0].path]}`, "tpascal@rtl/win32/sysutils.pp");
});

test("the published fixture: units of the site's target first, for any target", async () => {
  // rtl/win's path is the shorter: by length alone it came first on a site for Linux.
  for (const [options, expected] of [[[], ["rtl/unix/sysutils.pp", "rtl/win/sysutils.pp"]],
    [["--target", "x86_64-win64"], ["rtl/win/sysutils.pp", "rtl/unix/sysutils.pp"]]]) {
    const other = publishFixture(program, options);
    try {
      const { search: forTarget } = loadSearch(other.site);
      await forTarget.start();
      const units = forTarget.names("sysutils").filter((r) => r.kind === "unit").map((r) => r.pathText);
      assert.deepEqual(units, expected, options.join(" "));
    } finally {
      fs.rmSync(other.dir, { recursive: true, force: true });
    }
  }
});

test("word starts: each letter begins a word or continues the letter before", () => {
  const table = [
    ["fphl", "TFPHashList", true], ["fphashl", "TFPHashList", true], ["tfphl", "TFPHashList", true],
    ["fac", "fpc_ansistr_concat", true], ["i64a", "Int64Array", true], ["u8s", "utf8string", true],
    ["ash", "TFPHashList", false], ["tl", "Total", false], ["hl", "TFPHashList", true],
    ["lh", "TFPHashList", false], ["t.a", "TList.Add", true], ["ad", "TList.Add", true],
  ];
  for (const [query, name, matches] of table) {
    const found = core.wordStartMatch(query, core.lower(name), name, new Int32Array(query.length));
    assert.equal(found >= 0, matches, `${query} in ${name}`);
  }
});

// Every way of placing the query's letters, tried in order: the rule as it reads.
function wordStartsByEveryWay(query, name) {
  const key = core.lower(name);
  const positions = [];
  const go = (qi, previous) => {
    if (qi === query.length) return true;
    for (let j = previous + 1; j < key.length; ++j) {
      if (key[j] !== query[qi]) continue;
      if (!core.startsWord(name, j) && (qi === 0 || j !== previous + 1)) continue;
      positions[qi] = j;
      if (go(qi + 1, j)) return true;
    }
    return false;
  };
  if (!go(0, -1)) return null;
  return { positions, begun: positions.filter((j) => core.startsWord(name, j)).length };
}

test("word starts: the earliest way and its words begun, as trying every way finds them", () => {
  let seed = 7;
  const next = (n) => { seed = (seed * 1103515245 + 12345) >>> 0; return (seed >>> 8) % n; };
  const letters = "aAbB1_.";
  let matches = 0;
  for (let round = 0; round < 4000; ++round) {
    const name = Array.from({ length: 1 + next(24) }, () => letters[next(letters.length)]).join("");
    const query = Array.from({ length: 1 + next(5) }, () => "ab1_."[next(5)]).join("");
    const expected = wordStartsByEveryWay(query, name);
    const positions = new Int32Array(query.length);
    const begun = core.wordStartMatch(query, core.lower(name), name, positions);
    assert.equal(begun, expected ? expected.begun : -1, `${query} in ${name}`);
    if (expected) {
      ++matches;
      assert.deepEqual(Array.from(positions), expected.positions, `${query} in ${name}`);
    }
  }
  assert.ok(matches > 500, `only ${matches} of the random queries matched`);
  // A long query over a long name is answered, not given up on.
  const long = "A".repeat(600) + "TThreadExecute";
  assert.equal(core.wordStartMatch("tthreadexecute", core.lower(long), long, new Int32Array(14)), 3);
});

test("at most 50 rows, each with the letters it matched", () => {
  const many = Array.from({ length: 120 }, (_, i) => ({ name: `Item${i}`, kind: "function", path: 0, line: i + 1 }));
  const rows = core.rankNames("item", [core.tableOfEntries(many)], PATHS, null).rows;
  assert.equal(rows.length, 50);
  const wordStart = core.rankNames("fphl", TABLES, PATHS, null).rows[0];
  assert.deepEqual(wordStart.marks, [1, 2, 3, 7]);
  const substring = core.rankNames("ashl", TABLES, PATHS, null).rows[0];
  assert.equal(substring.name.slice(substring.marks[0], substring.marks[0] + 4).toLowerCase(), "ashl");
});

test("a longer query looks only at what the shorter one matched, and finds the same", async () => {
  await search.start();
  const fresh = loadSearch(published.site).search;
  await fresh.start();
  for (const typed of ["tfp", "hashl", "sysutils", "t.a", "fphashlist.add", "ttl"]) {
    // Letter by letter, each query going on from the one before, against a search that
    // sees only the whole query.
    for (let n = 1; n <= typed.length; ++n) search.names(typed.slice(0, n));
    assert.deepEqual(search.names(typed), fresh.names(typed), typed);
  }
  // Table by table, the same.
  for (const [short, long] of [["t", "tfp"], ["has", "hashl"], ["l", "list.add"]]) {
    const narrowed = core.rankNames(long, TABLES, PATHS, core.rankNames(short, TABLES, PATHS, null).matched);
    assert.deepEqual(narrowed.rows, core.rankNames(long, TABLES, PATHS, null).rows, long);
  }
});

test("the script is written to load every names part beside the first", () => {
  const parts = fs.readdirSync(path.join(published.site, "codeglow-search")).filter((f) => /^n\d+\.js$/.test(f));
  const script = fs.readFileSync(path.join(published.site, "codeglow-search.js"), "utf8");
  assert.match(script, new RegExp(`const NAMES_PARTS = ${parts.length - 1};`));
});

test("rows shown while names parts load end as those of everything loaded at once", async () => {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const slow = loadSearch(published.site, (file) => (file === "n0.js" ? undefined : gate)).search;
  const started = slow.start();
  await new Promise((resolve) => { slow.onProgress = resolve; });
  const early = slow.names("t");
  slow.onProgress = undefined;
  release();
  await started;
  await search.start();
  const later = slow.names("t");
  assert.deepEqual(later, search.names("t"));
  assert.ok(later.length > early.length, "the later part added rows");
  for (const query of ["tf", "tfphl", "s", "sysutils", "list"]) {
    assert.deepEqual(slow.names(query), search.names(query), query);
  }
});

test("the published fixture: names, hostile names as data, pages that exist", async () => {
  await search.start();
  const first = (q) => search.names(q)[0];
  const hash = first("TFPHashList.Add");
  assert.equal(hash.pathText, "packages/fcl-base/src/contnrs.pp");
  assert.equal(hash.line, 11);
  assert.equal(hash.href, "packages/fcl-base/src/contnrs.pp.html#L11");
  assert.equal(first("fphl").name, "TFPHashList");
  assert.equal(first("contnrs").kind, "unit");
  const hostile = first("img src");
  assert.equal(hostile.pathText, `hostile/${HOSTILE_FILE}`);
  assert.equal(first("&begin").name, "&begin");
  assert.equal(first("svg onload").pathText, `${HOSTILE_DIR}/x.pas`);
  assert.equal(first("straße").pathText, "unicode/Straße.pas");
  for (const q of ["img", "svg", "straße", "sysutils", "classesh", "TList", "&end"]) {
    for (const row of search.names(q)) {
      const page = decodeURIComponent(row.href.split("#")[0]);
      assert.ok(fs.existsSync(path.join(published.site, page)), `${q}: ${row.href}`);
    }
  }
});

test("the published fixture: the lines of words are those grep finds", async () => {
  const files = Object.keys(FIXTURE);
  for (const query of ["begin", "BEGIN", "end", "TFPHashList", "begin end", "item pointer", "shortstring",
    "img", "svg", "gr", "e", "0", "window", "nothing_here"]) {
    const words = core.wordsOf(query);
    const found = new Map();
    for (const file of await search.filesWith(words)) {
      const lines = await search.linesWith(file.path, words);
      if (lines.length > 0) found.set(file.pathText, lines);
    }
    const grep = grepLines(published.tree, files, words);
    assert.deepEqual(compareLines(query, found, grep), [], query);
  }
  assert.equal(core.wordsOf("TList.Add"), null);
  assert.deepEqual(core.wordsOf(" Begin  end begin "), ["begin", "end"]);
});

test.after(() => fs.rmSync(published.dir, { recursive: true, force: true }));
