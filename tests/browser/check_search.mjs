// The search box in headless Chromium, from file://, as a reader uses it.
//
//   node check_search.mjs --program build/codeglow-site
//       publishes a small tree with hostile names and checks the box: "/" and "t" focus it,
//       typing shows ranked rows, arrows and Enter open the right page, Ctrl+Enter opens a
//       new tab, Escape leaves; hostile file and declaration names show as text and no
//       script of theirs runs; word queries find the lines grep finds; with JavaScript off
//       there is no box and the pages and units.html still work.
//   node check_search.mjs --site DIR [--source TOP] [--words 100]
//       checks a published Free Pascal site: names find their targets, and for words
//       sampled from comments and strings every line `LC_ALL=C grep -w -i -n` finds is
//       found, and no other.
//
// Exit status 77 (skipped) when chromium or playwright-core is missing, unless CI=true.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { launchChromium, runMain, skip } from "./browser_support.mjs";
import { FIXTURE, HOSTILE_DIR, HOSTILE_FILE, compareLines, grepLines, publishFixture, sourcesBelow } from "./search_support.mjs";

const SUFFIXES = [".pas", ".pp", ".p", ".inc", ".lpr", ".dpr", ".dpk"];
const CORPUS_PACKAGE = "fpc-source-3.2.2";

function parseArguments(argv) {
  const options = { program: null, site: null, source: null, words: 100 };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--program") options.program = argv[++i];
    else if (argv[i] === "--site") options.site = argv[++i];
    else if (argv[i] === "--source") options.source = argv[++i];
    else if (argv[i] === "--words") options.words = Number(argv[++i]);
  }
  if (!options.program && !options.site) throw new Error("--program or --site is required");
  return options;
}

function corpusTop() {
  try {
    const listed = execFileSync("dpkg", ["-L", CORPUS_PACKAGE], { encoding: "utf8" }).split("\n");
    const unit = listed.find((f) => f.endsWith("/rtl/objpas/sysutils/sysutils.inc"));
    return unit ? unit.slice(0, unit.indexOf("/rtl/objpas/")) : null;
  } catch {
    return null;
  }
}

const urlOf = (site, relative) => pathToFileURL(path.join(path.resolve(site), relative)).href;

// A tab that records what must never happen: a script error, a dialog, a planted script.
async function watchedTab(context, failures, label) {
  const tab = await context.newPage();
  tab.on("pageerror", (error) => failures.push(`${label}: script error ${error.message}`));
  tab.on("dialog", async (dialog) => {
    failures.push(`${label}: a dialog opened (${dialog.message()})`);
    await dialog.dismiss();
  });
  return tab;
}

// Types query into the box and waits until its name rows have settled: [{kind, name, where, href}].
async function typeQuery(tab, query) {
  await tab.fill(".cg-search input", query);
  await tab.waitForFunction((q) => {
    const box = window.CodeglowSearch?.box;
    return box && !box.search.loading && box.input.value === q &&
      (box.results.querySelector(".cg-names a.cg-row") || box.results.querySelector(".cg-names .cg-head"));
  }, query);
  await tab.waitForTimeout(50);
  return tab.$$eval(".cg-names a.cg-row", (rows) => rows.map((row) => ({
    kind: row.querySelector(".cg-kind").textContent,
    name: row.querySelector(".cg-name").textContent,
    where: row.querySelector(".cg-where").textContent,
    href: row.href,
  })));
}

async function planted(tab) {
  return tab.evaluate(() => ({
    pwned: window.__pwned ?? null,
    elements: document.querySelectorAll(".cg-results img, .cg-results svg, .cg-results script").length,
  }));
}

// The lines the box shows for a word query: Map path -> [line numbers], all files shown.
async function shownLines(tab, query) {
  await tab.fill(".cg-search input", query);
  const key = query.toLowerCase().split(/\s+/).join(" ");
  const ready = () => tab.waitForFunction((k) => [...document.querySelectorAll(".cg-words")]
    .some((s) => s.dataset.query === k && s.dataset.ready !== undefined), key);
  await ready();
  for (;;) {
    const more = await tab.$(".cg-words button.cg-more-files");
    if (!more) break;
    await more.click();
    await ready();
  }
  return new Map(await tab.$$eval(".cg-words .cg-file", (files) => files.map((file) => [
    file.querySelector(".cg-name").textContent,
    [...file.querySelectorAll(".cg-lines a")].map((a) => Number(a.href.split("#L")[1])),
  ])));
}

async function checkFixture(browser, program) {
  const failures = [];
  const { dir, tree, site } = publishFixture(program);
  const context = await browser.newContext();
  const tab = await watchedTab(context, failures, "fixture");
  await tab.goto(urlOf(site, "index.html"));

  // "/" focuses the box; typing shows rows at once; arrows and Enter open the row.
  await tab.keyboard.press("/");
  if (!(await tab.evaluate(() => document.activeElement?.matches(".cg-search input")))) {
    failures.push("/ did not focus the box");
  }
  let rows = await typeQuery(tab, "fphl");
  if (rows[0]?.name !== "TFPHashList" || rows[0]?.kind !== "class") failures.push(`fphl: first row ${JSON.stringify(rows[0])}`);
  const marked = await tab.$eval(".cg-names a.cg-row .cg-name", (n) => [...n.querySelectorAll("mark")].map((m) => m.textContent).join("|"));
  if (marked !== "FPH|L") failures.push(`fphl: marked ${marked}`);
  await tab.keyboard.press("ArrowDown");
  await tab.keyboard.press("ArrowUp");
  await Promise.all([tab.waitForNavigation(), tab.keyboard.press("Enter")]);
  if (!tab.url().endsWith("packages/fcl-base/src/contnrs.pp.html#L4")) failures.push(`Enter opened ${tab.url()}`);

  // "t" focuses it on a page; Ctrl+Enter opens the active row in a new tab.
  await tab.keyboard.press("t");
  rows = await typeQuery(tab, "sysutils");
  if (rows.length < 2 || rows[0].kind !== "unit") failures.push(`sysutils: rows ${JSON.stringify(rows.slice(0, 3))}`);
  await tab.keyboard.press("ArrowDown");
  const [opened] = await Promise.all([context.waitForEvent("page"), tab.keyboard.press("Control+Enter")]);
  await opened.waitForLoadState();
  if (opened.url() !== rows[1]?.href) failures.push(`Ctrl+Enter opened ${opened.url()}, not ${rows[1]?.href}`);
  await opened.close();
  await tab.keyboard.press("Escape");
  const left = await tab.evaluate(() => ({
    hidden: document.querySelector(".cg-results").hidden,
    focused: document.activeElement?.matches(".cg-search input") ?? false,
  }));
  if (!left.hidden || left.focused) failures.push(`Escape left the box ${JSON.stringify(left)}`);

  // Hostile names are text; nothing of theirs runs, in the rows or on their pages.
  const expected = [["img src", `hostile/${HOSTILE_FILE}`], ["svg onload", `${HOSTILE_DIR}/x.pas`], ["&begin", "&begin"]];
  for (const [query, name] of expected) {
    rows = await typeQuery(tab, query);
    if (rows[0]?.name !== name) failures.push(`${query}: first row ${JSON.stringify(rows[0])}`);
  }
  await shownLines(tab, "script");
  const seen = await planted(tab);
  if (seen.pwned !== null || seen.elements !== 0) failures.push(`planted markup ran: ${JSON.stringify(seen)}`);
  rows = await typeQuery(tab, "img src");
  await Promise.all([tab.waitForNavigation(), tab.keyboard.press("Enter")]);
  if (!decodeURIComponent(tab.url()).endsWith(`/hostile/${HOSTILE_FILE}.html`)) {
    failures.push(`the hostile row opened ${tab.url()}`);
  }

  // Word queries: the lines grep finds, no more.
  for (const query of ["begin", "TFPHashList", "begin end", "item pointer", "0", "nothing_here"]) {
    const words = query.toLowerCase().split(" ");
    const problems = compareLines(query, await shownLines(tab, query), grepLines(tree, Object.keys(FIXTURE), words));
    failures.push(...problems);
  }
  // A line number is a link to its line.
  await shownLines(tab, "begin");
  const first = await tab.$eval(".cg-words .cg-lines a", (a) => a.href);
  await tab.click(".cg-words .cg-lines a");
  await tab.waitForTimeout(200);
  if (tab.url() !== first) failures.push(`a line link opened ${tab.url()}, not ${first}`);
  await context.close();

  // Without JavaScript: no box, and the indexes and pages work as before.
  const plain = await browser.newContext({ javaScriptEnabled: false });
  const page = await plain.newPage();
  for (const relative of ["index.html", "units.html", "packages/fcl-base/src/contnrs.pp.html"]) {
    await page.goto(urlOf(site, relative));
    const shown = await page.evaluate(() => ({
      box: document.querySelectorAll(".cg-search, input").length,
      links: document.querySelectorAll("a[href]").length,
      rows: document.querySelectorAll("table.units tbody tr").length,
    }));
    if (shown.box !== 0) failures.push(`${relative}: a search box without JavaScript`);
    if (shown.links < 3) failures.push(`${relative}: ${shown.links} links without JavaScript`);
    if (relative === "units.html" && shown.rows < 4) failures.push(`units.html: ${shown.rows} rows without JavaScript`);
  }
  await page.goto(urlOf(site, "index.html"));
  await Promise.all([page.waitForNavigation(), page.click('a[href="packages/index.html"]')]);
  if (!page.url().endsWith("/packages/index.html")) failures.push(`without JavaScript a link opened ${page.url()}`);
  await plain.close();
  fs.rmSync(dir, { recursive: true, force: true });
  console.log("fixture site: box, ranking, keyboard, hostile names, word lines, no JavaScript checked");
  return failures;
}

// Words of comments and strings from an even spread of the tree's files.
function sampleWords(top, files, count) {
  const words = new Set();
  const step = Math.max(1, Math.floor(files.length / (count * 2)));
  for (let i = 0; i < files.length && words.size < count; i += step) {
    const text = fs.readFileSync(path.join(top, files[i]), "latin1");
    const pieces = [...text.matchAll(/\{[^}$]{8,}\}|'[^'\n]{6,}'/g)].map((m) => m[0]);
    const candidates = pieces.flatMap((p) => p.match(/[A-Za-z_][A-Za-z0-9_]{4,}/g) ?? []);
    const pick = candidates[Math.floor(candidates.length / 2)];
    if (pick) words.add(pick.toLowerCase());
  }
  return [...words].slice(0, count);
}

async function checkCorpus(browser, site, source, wordCount) {
  const failures = [];
  const context = await browser.newContext();
  const tab = await watchedTab(context, failures, "corpus");
  await tab.goto(urlOf(site, "rtl/objpas/classes/classesh.inc.html"));
  await tab.keyboard.press("/");
  const targets = [
    ["TFPHashList.Add", (r) => r.name === "TFPHashList.Add" && /contnrs\.pp|cclasses\.pas/.test(r.where)],
    ["classesh.inc", (r) => r.kind === "file" && r.name === "rtl/objpas/classes/classesh.inc"],
    ["rtl/objpas/classes/classesh.inc", (r) => r.kind === "file" && r.name === "rtl/objpas/classes/classesh.inc"],
    ["sysutils", (r) => r.kind === "unit" && r.name.toLowerCase() === "sysutils"],
    ["fpc_ansistr_concat", (r) => r.name.toLowerCase() === "fpc_ansistr_concat"],
    ["FPHashL", (r) => r.name === "TFPHashList"],
  ];
  for (const [query, isTarget] of targets) {
    const rows = await typeQuery(tab, query);
    if (!rows.slice(0, 3).some(isTarget)) failures.push(`${query}: not among the first three rows ${JSON.stringify(rows.slice(0, 3))}`);
  }
  // The site is for x86_64-linux: of units defined for many platforms, its own comes first,
  // though other platforms' paths are as short or shorter.
  for (const [query, where] of [["sysutils", "rtl/unix/sysutils.pp"], ["termio", "rtl/linux/termio.pp"],
    ["baseunix", "rtl/unix/baseunix.pp"]]) {
    const first = (await typeQuery(tab, query))[0];
    if (first?.kind !== "unit" || !first.where.startsWith(where)) failures.push(`${query}: first row ${JSON.stringify(first)}`);
  }
  const files = sourcesBelow(source, SUFFIXES);
  const words = sampleWords(source, files, wordCount);
  let lines = 0;
  for (const word of words) {
    const found = new Map(await tab.evaluate(async (w) => {
      const search = window.CodeglowSearch.box.search;
      const held = await search.filesWith([w]);
      const all = await Promise.all(held.map(async (f) => [f.pathText, await search.linesWith(f.path, [w])]));
      return all.filter(([, l]) => l.length > 0);
    }, word));
    const grep = grepLines(source, files, [word]);
    for (const l of grep.values()) lines += l.length;
    failures.push(...compareLines(word, found, grep));
  }
  await context.close();
  console.log(`corpus site: ${targets.length} names found; ${words.length} words sampled from comments and strings, ` +
    `${lines} lines grep finds, compared`);
  return failures;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const browser = await launchChromium();
  const failures = [];
  try {
    if (options.program) failures.push(...await checkFixture(browser, options.program));
    if (options.site) {
      const source = options.source ?? corpusTop();
      if (!source) skip(`${CORPUS_PACKAGE} is not installed (apt-get install ${CORPUS_PACKAGE})`);
      failures.push(...await checkCorpus(browser, options.site, source, options.words));
    }
  } finally {
    await browser.close();
  }
  for (const failure of failures.slice(0, 30)) console.log(`FAILED ${failure}`);
  if (failures.length > 0) {
    console.log(`${failures.length} problems`);
    process.exit(1);
  }
  console.log("all search checks passed");
}

runMain(main);
