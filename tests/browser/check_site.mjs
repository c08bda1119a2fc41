// Opens pages of a site made by codeglow-site in headless Chromium and checks what a reader
// sees: the page is read as UTF-8; the text of pre.listing equals the source decoded in the
// encoding the page names; the gutter has one number per line, each with its id, on the
// same rows as the listing; keywords, comments and strings carry their classes; clicking a
// number links to its line; the outline stands beside the listing and each of its entries
// names a line of the page; a click on a uses name opens the page of that unit, and the
// unit index's "used by" link opens the list of users on the unit's page.
//
//   node check_site.mjs --site DIR [--source TOP] [--pages 200]
//
// The pages checked: an even spread of --pages sources, every source that is UTF-8 with
// characters beyond ASCII, and 30 that are not UTF-8. Without --source, the tree is
// Debian's Free Pascal sources. Exit status 77 (skipped) when chromium or playwright-core is
// missing, unless CI=true.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { KEYWORDS, finish, firstDifference, inTabs, launchChromium, runMain, skip, sourceText, textBytes } from "./browser_support.mjs";

const CORPUS_PACKAGE = "fpc-source-3.2.2";
const SUFFIXES = [".pas", ".pp", ".p", ".inc", ".lpr", ".dpr", ".dpk"];

function parseArguments(argv) {
  const options = { site: null, source: null, pages: 200 };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--site") options.site = argv[++i];
    else if (argv[i] === "--source") options.source = argv[++i];
    else if (argv[i] === "--pages") options.pages = Number(argv[++i]);
  }
  if (!options.site) throw new Error("--site is required");
  options.source ??= corpusTop();
  if (!options.source) skip(`${CORPUS_PACKAGE} is not installed (apt-get install ${CORPUS_PACKAGE})`);
  return options;
}

// The top directory of the Free Pascal sources, or null.
function corpusTop() {
  let listed;
  try {
    listed = execFileSync("dpkg", ["-L", CORPUS_PACKAGE], { encoding: "utf8" });
  } catch {
    return null;
  }
  const files = listed.split("\n").filter((f) => SUFFIXES.some((s) => f.toLowerCase().endsWith(s)))
    .filter((f) => fs.statSync(f, { throwIfNoEntry: false })?.isFile());
  if (files.length === 0) return null;
  let top = path.dirname(files[0]);
  while (!files.every((f) => f.startsWith(top + "/"))) top = path.dirname(top);
  return top;
}

function sourcesOf(top, relative = "") {
  const found = [];
  for (const entry of fs.readdirSync(path.join(top, relative), { withFileTypes: true })) {
    const name = path.join(relative, entry.name);
    if (entry.isDirectory()) found.push(...sourcesOf(top, name));
    else if (entry.isFile() && SUFFIXES.some((s) => entry.name.toLowerCase().endsWith(s))) {
      found.push(name);
    }
  }
  return found;
}

// "ascii", "utf-8" (with characters beyond ASCII) or "legacy".
function kindOf(bytes) {
  if (!bytes.some((b) => b > 127)) return "ascii";
  try {
    new TextDecoder("utf-8", { fatal: true }).decode(bytes);
    return "utf-8";
  } catch {
    return "legacy";
  }
}

function sample(top, count) {
  const all = sourcesOf(top).sort();
  const step = Math.max(1, Math.floor(all.length / Math.max(count, 1)));
  const chosen = new Set();
  for (let i = 0; i < all.length && chosen.size < count; i += step) chosen.add(all[i]);
  let utf8 = 0;
  let legacy = 0;
  for (const file of all) {
    const kind = kindOf(fs.readFileSync(path.join(top, file)));
    if (kind === "utf-8") {
      chosen.add(file);
      ++utf8;
    } else if (kind === "legacy" && legacy < 30) {
      chosen.add(file);
      ++legacy;
    }
  }
  return { files: [...chosen], utf8 };
}

function checkSeen(seen) {
  const problems = [];
  if (seen.charset !== "UTF-8") problems.push(`read as ${seen.charset}`);
  const expected = sourceText(seen.source);
  if (seen.text !== expected) problems.push(`text differs ${firstDifference(seen.text, expected)}`);
  const lines = expected === "" && seen.numbers === 0 ? 0 : expected.split("\n").length;
  if (seen.numbers !== lines) problems.push(`${seen.numbers} line numbers for ${lines} lines`);
  if (seen.missingId) problems.push(`line ${seen.missingId} has no element with its id`);
  if (Math.abs(seen.gutterHeight - seen.listingHeight) > 1) {
    problems.push(`gutter ${seen.gutterHeight}px high, listing ${seen.listingHeight}px`);
  }
  const notKeyword = seen.keywords.find((w) => !KEYWORDS.has(w.replace(/[a-z]/g,
    (c) => c.toUpperCase())));
  if (notKeyword !== undefined) problems.push(`a keyword span holds ${notKeyword}`);
  const notComment = seen.comments.find((t) => !/^(\{|\(\*|\/\/)/.test(t));
  if (notComment !== undefined) problems.push(`a comment span holds ${notComment.slice(0, 40)}`);
  const notString = seen.strings.find((t) => !t.startsWith("'"));
  if (notString !== undefined) problems.push(`a string span holds ${notString.slice(0, 40)}`);
  return problems;
}

// A reader follows links: from the unit index to a unit's page and its list of users, and
// from a uses name in that list's first user to the unit again.
async function followLinks(tab, site) {
  const problems = [];
  const units = pathToFileURL(path.join(path.resolve(site), "units.html")).href;
  await tab.goto(units);
  const usedBy = tab.locator('table.units a[href$="#used-by"]').first();
  const unitPage = (await usedBy.getAttribute("href")).split("#")[0];
  await usedBy.click();
  // The browser opens the details around a fragment's target after the page has loaded, at
  // its own pace: a slow machine may still be on its way when the click returns.
  await tab.waitForFunction(() => document.querySelector("details.used-by")?.open,
    null, { timeout: 10000 }).catch(() => {});
  const opened = await tab.evaluate(() => ({
    page: location.pathname,
    open: document.querySelector("details.used-by")?.open ?? false,
    visible: (document.getElementById("used-by")?.getBoundingClientRect().height ?? 0) > 0,
    firstUser: document.querySelector("#used-by a")?.href ?? null,
  }));
  if (!opened.page.endsWith(unitPage)) problems.push(`units.html: used by opened ${opened.page}`);
  if (!opened.open || !opened.visible) problems.push(`${unitPage}: the list of users is not shown`);
  if (!opened.firstUser) return [...problems, `${unitPage}: no users listed`];
  await tab.goto(opened.firstUser);
  const name = decodeURIComponent(unitPage).split("/").pop().replace(/\.html$/, "");
  const link = tab.locator("pre.listing a[href]");
  const hrefs = await tab.$$eval("pre.listing a[href]", (as) => as.map((a) => a.href));
  const back = hrefs.findIndex((href) => decodeURIComponent(href).endsWith(`/${name}.html`));
  if (back < 0) return [...problems, `${opened.firstUser}: no link back to ${name}`];
  await link.nth(back).click();
  const arrived = await tab.evaluate(() => decodeURIComponent(location.pathname));
  if (!arrived.endsWith(`/${name}.html`)) problems.push(`a click on a uses name opened ${arrived}`);
  console.log(`followed: units.html, used by on ${decodeURIComponent(unitPage)}, ` +
    `${decodeURIComponent(new URL(opened.firstUser).pathname).split("/").pop()}, back by its uses name`);
  return problems;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const browser = await launchChromium();
  const { files, utf8 } = sample(options.source, options.pages);
  const failures = [];
  const encodings = new Map();
  const totals = { keywords: 0, comments: 0, strings: 0, links: 0, outline: 0 };

  async function checkPage(tab, file) {
    const url = pathToFileURL(path.join(path.resolve(options.site), `${file}.html`)).href;
    await tab.goto(url);
    const bytes = textBytes(fs.readFileSync(path.join(options.source, file)));
    const seen = await tab.evaluate((base64) => {
      const listing = document.querySelector("pre.listing");
      const gutter = document.querySelector("pre.gutter");
      const encoding = document.querySelector('meta[name="source-encoding"]').content;
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const numbers = gutter.querySelectorAll("a").length;
      let missingId = 0;
      for (let n = 1; n <= numbers && !missingId; ++n) {
        const row = document.getElementById(`L${n}`);
        if (!row || row.textContent !== String(n)) missingId = n;
      }
      const texts = (selector) => [...listing.querySelectorAll(selector)].map((e) => e.textContent);
      return {
        charset: document.characterSet,
        encoding,
        source: new TextDecoder(encoding).decode(bytes),
        text: listing.textContent,
        numbers,
        missingId,
        gutterHeight: gutter.scrollHeight,
        listingHeight: listing.scrollHeight,
        keywords: texts("span.k"),
        comments: texts("span.c"),
        strings: texts("span.s"),
        links: listing.querySelectorAll("a[href]").length,
        outline: [...document.querySelectorAll("nav.outline a")].map((a) => a.getAttribute("href")),
        outlineBeside: (() => {
          const nav = document.querySelector("nav.outline");
          return !nav || nav.getBoundingClientRect().left >= listing.getBoundingClientRect().right - 1;
        })(),
        outlineMissing: [...document.querySelectorAll("nav.outline a")]
          .filter((a) => !document.getElementById(a.getAttribute("href").slice(1))).length,
      };
    }, Buffer.from(bytes).toString("base64"));
    encodings.set(seen.encoding, (encodings.get(seen.encoding) || 0) + 1);
    totals.keywords += seen.keywords.length;
    totals.comments += seen.comments.length;
    totals.strings += seen.strings.length;
    totals.links += seen.links;
    totals.outline += seen.outline.length;
    if (seen.outlineMissing) failures.push(`${file}: ${seen.outlineMissing} outline entries name no line`);
    if (!seen.outlineBeside) failures.push(`${file}: the outline is not beside the listing`);
    for (const problem of checkSeen(seen)) failures.push(`${file}: ${problem}`);
  }

  try {
    await inTabs(browser, files, checkPage);
    // A reader clicks a line number and the address names that line.
    const tab = await browser.newPage();
    const first = files.find((f) => fs.readFileSync(path.join(options.source, f)).length > 200);
    await tab.goto(pathToFileURL(path.join(path.resolve(options.site), `${first}.html`)).href);
    await tab.click("#L3");
    const hash = await tab.evaluate(() => location.hash);
    if (hash !== "#L3") failures.push(`${first}: clicking line 3 gave ${hash}`);
    failures.push(...await followLinks(tab, options.site));
  } finally {
    await browser.close();
  }

  console.log(`${files.length} site pages opened in Chromium, ${utf8} of them every UTF-8 ` +
    "source with characters beyond ASCII; read as: " +
    [...encodings].map(([name, n]) => `${name} ${n}`).join(", "));
  console.log(`elements seen: ${totals.keywords} keywords, ${totals.comments} comments, ` +
    `${totals.strings} strings, ${totals.links} links in listings, ${totals.outline} outline entries`);
  finish(failures, totals);
}

runMain(main);
