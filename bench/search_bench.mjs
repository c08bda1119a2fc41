// Figures of the search box on a tree (by default Debian's Free Pascal sources), from
// file:// in headless Chromium: publishing with and without --no-search, the data's sizes,
// the files one inserted line rewrites, how fast rows and word results show, and how often
// sampled declarations, files and type initials are found near the top. Prints figures; it
// asserts nothing.
//
//   node bench/search_bench.mjs --program build-bench/codeglow-site [--source TOP] [--runs 3]
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { launchChromium } from "../tests/browser/browser_support.mjs";
import { loadSearch } from "../tests/browser/search_support.mjs";

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at < 0 ? fallback : process.argv[at + 1];
}
const program = path.resolve(option("--program", "build/codeglow-site"));
const source = option("--source", "/usr/share/fpcsrc/3.2.2");
const runs = Number(option("--runs", "3"));
const work = fs.mkdtempSync(path.join(os.tmpdir(), "codeglow-search-bench-"));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];
const ms = (value) => `${value.toFixed(1)} ms`;
const WORD_PAUSE = 80;  // the box waits this long after a keystroke before it looks up words

function publish(args, site) {
  fs.rmSync(site, { recursive: true, force: true });
  const start = process.hrtime.bigint();
  const run = spawnSync(program, ["--quiet", ...args, site], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(run.stderr);
  return Number(process.hrtime.bigint() - start) / 1e9;
}

function bytesBelow(dir, test = () => true) {
  let total = 0;
  for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
    const full = path.join(dir, entry.name);
    if (entry.isDirectory()) total += bytesBelow(full, test);
    else if (test(entry.name)) total += fs.statSync(full).size;
  }
  return total;
}

function sourceBytes(dir) {
  return bytesBelow(dir, (n) => /\.(pas|pp|p|inc|lpr|dpr|dpk)$/i.test(n));
}

function snapshot(dir, relative = "", into = new Map()) {
  for (const entry of fs.readdirSync(path.join(dir, relative), { withFileTypes: true })) {
    const name = relative ? `${relative}/${entry.name}` : entry.name;
    if (entry.isDirectory()) snapshot(dir, name, into);
    else into.set(name, fs.statSync(path.join(dir, name)).mtimeMs + ":" + fs.statSync(path.join(dir, name)).ino);
  }
  return into;
}

const figures = [];
const say = (what, value) => { figures.push([what, value]); console.log(`${what}: ${value}`); };

// Publishing, with and without the search.
const site = path.join(work, "site");
const plain = path.join(work, "plain");
const withSearch = [];
const without = [];
for (let i = 0; i < runs; ++i) {
  without.push(publish(["--no-search", source], plain));
  withSearch.push(publish(["--search", source], site));
}
const tree = sourceBytes(source);
say("publish, --no-search (median)", `${median(without).toFixed(2)} s`);
say("publish, with search (median)", `${median(withSearch).toFixed(2)} s (${((median(withSearch) / median(without) - 1) * 100).toFixed(0)} % longer)`);
const data = path.join(site, "codeglow-search");
const names = bytesBelow(data, (n) => /^n\d+\.js$/.test(n));
const first = fs.statSync(path.join(data, "n0.js")).size;
const words = bytesBelow(path.join(data, "w")) + bytesBelow(path.join(data, "l"));
say("names data", `${(names / 1e6).toFixed(1)} MB, first part ${(first / 1e3).toFixed(0)} KB`);
say("word index", `${(words / 1e6).toFixed(1)} MB, ${(words / tree).toFixed(3)} bytes per byte of source (${(tree / 1e6).toFixed(0)} MB)`);
say("search data files", String(snapshot(data).size));

// One line inserted into one source: the data files rewritten.
const copy = path.join(work, "tree");
execFileSync("cp", ["-r", source, copy]);
const copySite = path.join(work, "copy-site");
publish(["--search", copy], copySite);
const before = snapshot(copySite);
const target = path.join(copy, "rtl/objpas/classes/classesh.inc");
const lines = fs.readFileSync(target, "latin1").split("\n");
lines.splice(Math.floor(lines.length / 2), 0, "  { inserted: a line with a new word zqxjinserted }");
fs.writeFileSync(target, lines.join("\n"), "latin1");
const again = spawnSync(program, ["--quiet", "--search", copy, copySite], { encoding: "utf8" });
if (again.status !== 0) throw new Error(again.stderr);
const after = snapshot(copySite);
const rewritten = [...after].filter(([f, stamp]) => f.startsWith("codeglow-search") && before.get(f) !== stamp).map(([f]) => f);
say("one line inserted into rtl/objpas/classes/classesh.inc", `${rewritten.length} search data files rewritten (${rewritten.join(", ")})`);

// In Chromium, from file://.
const browser = await launchChromium();
const page = pathToFileURL(path.join(site, "rtl/objpas/classes/classesh.inc.html")).href;

// Watches, from before the key is sent, for the first animation frame at which the box
// shows its final rows for query ("rows") or the first page of its lines ("words"), and
// notes when (performance.now()); seen waits for it. Polling from the harness would find
// the result only when its own call reached the page, a round trip after the key.
const watch = (tab, what, query) => tab.evaluate(([w, q]) => {
  window.__seen = undefined;
  const holds = w === "rows"
    ? () => {
      const shown = window.CodeglowSearch?.box?.shown;
      return shown && shown.query === q && shown.complete;
    }
    : () => {
      const section = document.querySelector(`.cg-words[data-query="${q}"]`);
      return section && section.dataset.ready !== undefined;
    };
  const frame = () => { if (holds()) window.__seen = performance.now(); else requestAnimationFrame(frame); };
  requestAnimationFrame(frame);
}, [what, query]);
const seen = (tab) => tab.waitForFunction(() => window.__seen).then((h) => h.jsonValue());

async function typed(tab, text) {
  return tab.evaluate(() => {
    window.__typed = [];
    if (window.__timing) return;
    window.__timing = true;
    const input = window.CodeglowSearch.box.input;
    document.addEventListener("keydown", () => { window.__keyAt = performance.now(); }, true);
    input.addEventListener("input", () => {
      const at = window.__keyAt;
      requestAnimationFrame(() => window.__typed.push(performance.now() - at));
    });
  }).then(async () => {
    for (const ch of text) await tab.keyboard.press(ch === " " ? "Space" : ch);
    await tab.waitForTimeout(30);
    return tab.evaluate(() => window.__typed);
  });
}

// Times are taken in the page, from the keystroke (its keydown's time stamp, or the input
// event's of a fill) to the animation frame that finds the result shown; the times from
// just before the harness sends the key are kept beside.
const startOnInput = (tab) => tab.evaluate(() => {
  window.__start = undefined;
  window.__sent = performance.now();
  if (window.__starts) return;
  window.__starts = true;
  // The event's own time stamp: when the key came, even if the page was busy then.
  const mark = (event) => { window.__start ??= event.timeStamp; };
  document.addEventListener("keydown", mark, true);
  document.addEventListener("input", mark, true);
});
const started = (tab) => tab.evaluate(() => [window.__start, window.__sent]);

const cold = [];
const loaded = [];
for (let i = 0; i < 5; ++i) {
  const context = await browser.newContext();
  const tab = await context.newPage();
  await tab.goto(page);
  // The box starts loading its data when it gets the focus: all is set up before the click,
  // and the key follows it at once.
  await watch(tab, "rows", "s");
  await startOnInput(tab);
  await tab.evaluate(() => {
    document.addEventListener("focusin", (event) => { window.__focused = event.timeStamp; }, { capture: true, once: true });
  });
  await tab.click(".cg-search input");
  await tab.keyboard.press("s");
  const coldEnd = await seen(tab);
  cold.push([...(await started(tab)).map((t) => coldEnd - t), coldEnd - await tab.evaluate(() => window.__focused)]);
  await tab.fill(".cg-search input", "");
  await watch(tab, "rows", "t");
  await startOnInput(tab);
  await tab.keyboard.press("t");
  const loadedEnd = await seen(tab);
  loaded.push((await started(tab)).map((t) => loadedEnd - t));
  await context.close();
}
const fromKey = (pairs) => `${ms(median(pairs.map((p) => p[0])))} (${ms(median(pairs.map((p) => p[1])))} from just before the harness sends it)`;
say("first keystroke on a cold page to final ranked rows (median of 5)",
  `${ms(median(cold.map((p) => p[0])))}; ${ms(median(cold.map((p) => p[2])))} from the click that focuses the box`);
say("first keystroke once data has loaded (median of 5)", fromKey(loaded));

const { search } = loadSearch(site);
await search.start();
const context = await browser.newContext();
const tab = await context.newPage();
await tab.goto(page);
await tab.click(".cg-search input");
await tab.waitForFunction(() => window.CodeglowSearch.box.search.complete === true);
const queries = ["TFPHashList.Add", "sysutils", "classesh.inc", "fpc_ansistr_concat", "fphl", "TStringList",
  "FPHashL", "TCollection", "strutils", "dateutils", "TObject.Create", "crt", "variants", "fpc_shortstr_to_ansistr",
  "TThread.Execute", "math", "TStream.Read", "rtl/inc/system.inc", "objpas.pp", "getmem", "TList", "exceptions",
  "TComponent", "WriteLn"];
const keystrokes = [];
for (const query of queries) {
  await tab.fill(".cg-search input", "");
  keystrokes.push(...await typed(tab, query));
}
say(`later keystrokes, ${keystrokes.length} of ${queries.length} typed queries: median / 95th percentile`,
  `${ms(median(keystrokes))} / ${ms(percentile(keystrokes, 0.95))}`);

// A word's first page: the time to show it (from a fresh page whose names have loaded) and
// the bytes it loads.
async function wordFirstPage(word) {
  const fresh = await browser.newContext();
  const wordTab = await fresh.newPage();
  await wordTab.goto(page);
  await wordTab.click(".cg-search input");
  await wordTab.waitForFunction(() => window.CodeglowSearch.box.search.complete === true);
  await wordTab.evaluate(() => {
    window.__loaded = [];
    const append = document.head.appendChild.bind(document.head);
    document.head.appendChild = (node) => { if (node.src) window.__loaded.push(node.src); return append(node); };
  });
  await watch(wordTab, "words", word);
  await startOnInput(wordTab);
  await wordTab.fill(".cg-search input", word);
  const t1 = await seen(wordTab);
  const [t0, sent] = await started(wordTab);
  const loadedFiles = await wordTab.evaluate(() => window.__loaded);
  const bytes = loadedFiles.reduce((sum, url) => sum + fs.statSync(decodeURIComponent(new URL(url).pathname)).size, 0);
  const files = await wordTab.$$eval(".cg-words .cg-file", (f) => f.length);
  await fresh.close();
  return { time: t1 - t0, sentTime: t1 - sent, bytes, loads: loadedFiles.length, files };
}
for (const word of ["end", "0", "tfphashlist", "inherited"]) {
  const shown = await wordFirstPage(word);
  say(`word "${word}": first page (${shown.files} files)`, `${ms(shown.time)} including the ${WORD_PAUSE} ms pause after typing (${ms(shown.sentTime)} from just before the harness sends it), ${(shown.bytes / 1e3).toFixed(0)} KB loaded in ${shown.loads} files`);
}
// The 50 words on the most lines, and 200 sampled evenly from those on one to three.
const wordLines = [];
const shardCore = loadSearch(site).api.core;
for (const file of fs.readdirSync(path.join(data, "w"))) {
  let shard = null;
  new Function("CodeglowSearch", fs.readFileSync(path.join(data, "w", file), "utf8"))({ part: (n, d) => { shard = d; } });
  for (const [word, list] of shardCore.parseShard(shard)) wordLines.push([word, list.counts.reduce((a, b) => a + b, 0)]);
}
wordLines.sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
const rareWords = wordLines.filter(([, n]) => n <= 3);
const everyNth = (list, count) => list.filter((_, i) => i % Math.max(1, Math.floor(list.length / count)) === 0).slice(0, count);
for (const [label, sample] of [["the 50 words on the most lines", wordLines.slice(0, 50)],
  [`200 words of the ${rareWords.length} on one to three lines`, everyNth(rareWords, 200)]]) {
  const shown = [];
  for (const [word] of sample) shown.push(await wordFirstPage(word));
  const times = shown.map((s) => s.time);
  const sent = shown.map((s) => s.sentTime);
  const bytes = shown.map((s) => s.bytes);
  say(`${label}: first page, median / 95th percentile / slowest; most loaded`,
    `${ms(median(times))} / ${ms(percentile(times, 0.95))} / ${ms(Math.max(...times))} including the ${WORD_PAUSE} ms pause ` +
    `(${ms(median(sent))} / ${ms(percentile(sent, 0.95))} / ${ms(Math.max(...sent))} from just before the harness sends it); ${(Math.max(...bytes) / 1e3).toFixed(0)} KB`);
}
await context.close();
await browser.close();

// Found near the top: declarations by their qualified names, files by their paths, types by
// the letters that begin their words; sampled evenly from the site's own data.
const all = [];
const core = loadSearch(site).api.core;
const parts = [];
const context2 = { CodeglowSearch: { part: (name, d) => parts.push([name, d]) } };
for (const file of fs.readdirSync(data).filter((f) => /^n\d+\.js$/.test(f))) {
  new Function("CodeglowSearch", fs.readFileSync(path.join(data, file), "utf8"))(context2.CodeglowSearch);
}
const firstPart = parts.find(([n]) => n === "n0")[1];
for (const [name, d] of parts) {
  if (name === "n0") continue;
  const table = core.tableOfPart(d);
  for (let i = 0; i < table.names.length; ++i) {
    for (let e = table.first[i]; e < table.first[i + 1]; ++e) {
      all.push({ name: table.names[i], kind: table.kinds[table.kind[e]], path: table.path[e], line: table.line[e] });
    }
  }
}
all.sort((a, b) => (a.path - b.path) || (a.line - b.line));
const step = (list, count) => list.filter((_, i) => i % Math.max(1, Math.floor(list.length / count)) === 0).slice(0, count);
let exact = 0;
let sameName = 0;
const sampled = step(all, 200);
for (const d of sampled) {
  const rows = search.names(d.name).slice(0, 3);
  if (rows.some((r) => r.path === d.path && r.line === d.line)) ++exact;
  if (rows.some((r) => r.name === d.name)) ++sameName;
}
// A name declared in k places puts a given one of them among the first three rows at best
// 3 / k of the time, whatever the ranking: the best any ranking by name can do.
const declaredAs = new Map();
for (const d of all) declaredAs.set(d.name.toLowerCase(), (declaredAs.get(d.name.toLowerCase()) ?? 0) + 1);
const bestByName = sampled.reduce((sum, d) => sum + Math.min(1, 3 / declaredAs.get(d.name.toLowerCase())), 0);
say("200 declarations by qualified name, the declaration itself among the first three", `${exact} (${(exact / 2).toFixed(0)} %), its name: ${sameName}; a ranking by name alone expects at most ${(bestByName / 2).toFixed(0)} %`);
let filesFound = 0;
const sampledFiles = step(firstPart.paths.map((p, i) => [p, i]), 100);
for (const [p, i] of sampledFiles) {
  if (search.names(p).slice(0, 3).some((r) => r.kind === "file" && r.path === i)) ++filesFound;
}
say("100 files by path among the first three", `${filesFound} (${filesFound} %)`);
const typeKinds = new Set(["class", "record", "object", "interface", "dispinterface"]);
let initialsFound = 0;
const types = all.filter((d) => typeKinds.has(d.kind) && !d.name.includes("."));
const sampledTypes = step(types, 100);
const initialsOf = (name) => [...name].filter((_, i) => /[A-Za-z0-9]/.test(name[i]) && core.startsWord(name, i)).join("");
for (const d of sampledTypes) {
  if (search.names(initialsOf(d.name)).slice(0, 10).some((r) => r.name === d.name && r.path === d.path)) ++initialsFound;
}
// Likewise, letters that begin the words of k types' names put a given one among the first
// ten 10 / k of the time on average, for a ranking by name and kind alone.
const typesWith = new Map();
for (const d of types) typesWith.set(initialsOf(d.name).toLowerCase(), (typesWith.get(initialsOf(d.name).toLowerCase()) ?? 0) + 1);
const bestByInitials = sampledTypes.reduce((sum, d) => sum + Math.min(1, 10 / typesWith.get(initialsOf(d.name).toLowerCase())), 0);
// The ranking's order puts exact names and prefixes before word starts: a type whose
// initials begin ten other names cannot be among the first ten. With those rows first and
// the types of the same initials sharing what is left, the most it can expect (counting
// only declarations: units and files would lower it further).
const keys = all.map((d) => d.name.toLowerCase()).sort();
const firstAtLeast = (key) => {
  let low = 0;
  let high = keys.length;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (keys[mid] < key) low = mid + 1; else high = mid;
  }
  return low;
};
const classOf = (name, q) => (name === q ? 0 : name.startsWith(q) ? 1 : 2);
const initialsClasses = new Map();
for (const d of types) {
  const q = initialsOf(d.name).toLowerCase();
  const key = `${q} ${classOf(d.name.toLowerCase(), q)}`;
  initialsClasses.set(key, (initialsClasses.get(key) ?? 0) + 1);
}
const bestInOrder = sampledTypes.reduce((sum, d) => {
  const q = initialsOf(d.name).toLowerCase();
  const mine = classOf(d.name.toLowerCase(), q);
  const exact = firstAtLeast(q + "\0") - firstAtLeast(q);
  const prefixes = firstAtLeast(q + "\uffff") - firstAtLeast(q);
  const before = mine === 0 ? 0 : mine === 1 ? exact : prefixes;
  return sum + (before >= 10 ? 0 : Math.min(1, (10 - before) / initialsClasses.get(`${q} ${mine}`)));
}, 0);
say(`${sampledTypes.length} type names by their word-start letters among the first ten`, `${initialsFound} (${(100 * initialsFound / sampledTypes.length).toFixed(0)} %); a ranking by name and kind alone expects at most ${(100 * bestByInitials / sampledTypes.length).toFixed(0)} %, one that keeps exact names and prefixes first at most ${(100 * bestInOrder / sampledTypes.length).toFixed(0)} %`);

fs.rmSync(work, { recursive: true, force: true });
console.log("\n| Figure | Value |\n|---|---|");
for (const [what, value] of figures) console.log(`| ${what} | ${value} |`);
