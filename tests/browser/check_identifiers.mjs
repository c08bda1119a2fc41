// Opens pages of a site published with --identifier-links in headless Chromium and follows
// names as a reader does: resting on a linked name shows what it is ("TList.Add, method in
// Classes", the name its link goes to), a click lands on its declaration's anchor (in this
// page or another), the anchor is a name of that text, shown on the screen, and the
// listing still reads as it did; for the first names of each page, the declaration's
// "references" list holds the line the name was followed from, and a click on that entry
// lands on it. Links are taken from an even spread of pages, a few from each.
//
//   node check_identifiers.mjs --site DIR [--pages 40] [--per-page 5]
//
// Exit status 77 (skipped) when chromium or playwright-core is missing, unless CI=true.
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { inTabs, launchChromium, runMain, skip } from "./browser_support.mjs";

function parseArguments(argv) {
  const options = { site: null, pages: 40, perPage: 5 };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--site") options.site = argv[++i];
    else if (argv[i] === "--pages") options.pages = Number(argv[++i]);
    else if (argv[i] === "--per-page") options.perPage = Number(argv[++i]);
  }
  if (!options.site) throw new Error("--site is required");
  if (!fs.existsSync(path.join(options.site, "index.html"))) skip(`no site at ${options.site}`);
  return options;
}

// Pages of the site, sorted, and an even spread of count of them.
function samplePages(site, count) {
  const pages = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith(".html") && entry.name !== "index.html" &&
        entry.name !== "units.html") pages.push(full);
    }
  };
  walk(site);
  pages.sort();
  const step = Math.max(1, Math.floor(pages.length / count));
  return pages.filter((_, i) => i % step === 0).slice(0, count);
}

// "Add" of "d-TShape.Add~2": the name the anchor declares.
function declaredName(anchor) {
  return anchor.slice(2).split(".").pop().split("~")[0].toLowerCase();
}

// The line of the listing that the nth linked use is on.
function lineOfLink(tab, index) {
  return tab.evaluate((n) => {
    const link = document.querySelectorAll('pre.listing a[href*="#d-"]:not([id])')[n];
    const range = document.createRange();
    range.setStart(link.closest("pre.listing"), 0);
    range.setEndBefore(link);
    return range.toString().split("\n").length;
  }, index);
}

// From the declaration shown now, opens its references and follows the entry of line of
// page (a path from the site's top); what went wrong, or null.
async function followReference(tab, page, line) {
  const bar = await tab.waitForSelector(".cg-decl:not([hidden]) button:not([disabled])",
    { timeout: 10000 }).catch(() => null);
  if (bar === null) return "no references offered";
  await bar.click();
  const group = await tab.waitForFunction((wanted) => {
    const groups = [...document.querySelectorAll(".cg-refs:not([hidden]) details")];
    return groups.find((d) => d.querySelector("summary").textContent.startsWith(`${wanted} (`));
  }, page, { timeout: 10000 }).catch(() => null);
  if (group === null) return `the references list no line of ${page}`;
  if (!(await group.evaluate((d) => d.open))) await group.$("summary").then((s) => s.click());
  // A file's lines come a thousand at a time.
  let entry = await group.waitForSelector(`a[href$="#L${line}"], .cg-more`, { timeout: 10000 })
    .catch(() => null);
  while (entry !== null && (await entry.evaluate((e) => e.matches(".cg-more")))) {
    await entry.click();
    entry = await group.waitForSelector(`a[href$="#L${line}"], .cg-more`, { timeout: 10000 })
      .catch(() => null);
  }
  if (entry === null) return `the references of ${page} list no line ${line}`;
  const text = await entry.waitForSelector(".cg-text:not(:empty)", { timeout: 10000 })
    .catch(() => null);
  if (text === null) return `line ${line} of ${page} is listed without its text`;
  await entry.click();
  await tab.waitForFunction((hash) => location.hash === hash, `#L${line}`, { timeout: 10000 })
    .catch(() => {});
  const landed = await tab.evaluate(() => ({ path: location.pathname, hash: location.hash }));
  if (!decodeURIComponent(landed.path).endsWith(`/${page}`) || landed.hash !== `#L${line}`) {
    return `the entry opened ${landed.path}${landed.hash}`;
  }
  return null;
}

async function followLinks(tab, page, perPage, problems, totals, site) {
  await tab.goto(pathToFileURL(page).href);
  const links = await tab.$$eval('pre.listing a[href*="#d-"]:not([id])', (as) =>
    as.map((a, index) => ({ index, href: a.href, text: a.textContent })));
  if (links.length === 0) return;
  const step = Math.max(1, Math.floor(links.length / perPage));
  const chosen = links.filter((_, i) => i % step === 0).slice(0, perPage);
  for (const [k, link] of chosen.entries()) {
    await tab.goto(pathToFileURL(page).href);
    const line = await lineOfLink(tab, link.index);
    const name = tab.locator('pre.listing a[href*="#d-"]:not([id])').nth(link.index);
    const wanted = new URL(link.href);
    const where = `${path.basename(page)}: ${link.text} -> ${link.href.split("/").pop()}`;
    await name.hover();
    const note = await tab.waitForFunction(() => {
      const card = document.getElementById("cg-note");
      return card && !card.hidden ? card.textContent : null;
    }, null, { timeout: 10000 }).then((handle) => handle.jsonValue()).catch(() => null);
    const declared = decodeURIComponent(wanted.hash).slice(3).replace(/~\d+$/, "");
    const noted = /^(.+), ([a-z ]+?)(?: in (.+))?$/.exec(note ?? "");
    if (note === null) problems.push(`${where}: no hover text`);
    else if (noted === null || noted[1] !== declared) problems.push(`${where}: hover says ${note}`);
    else ++totals.noted;
    await name.click();
    // A large page is scrolled to its fragment once it has loaded, at the browser's pace.
    await tab.waitForFunction((hash) => location.hash === hash, wanted.hash, { timeout: 10000 })
      .catch(() => {});
    await tab.waitForLoadState("load");
    await tab.waitForFunction(() => {
      const target = document.getElementById(decodeURIComponent(location.hash.slice(1)));
      const box = target?.getBoundingClientRect();
      return box != null && box.bottom > 0 && box.top < window.innerHeight;
    }, null, { timeout: 10000 }).catch(() => {});
    const landed = await tab.evaluate(() => {
      const id = decodeURIComponent(location.hash.slice(1));
      const target = document.getElementById(id);
      const box = target?.getBoundingClientRect();
      return {
        path: location.pathname,
        id,
        text: target?.textContent ?? null,
        inListing: target?.closest("pre.listing") != null,
        onScreen: box != null && box.bottom > 0 && box.top < window.innerHeight,
      };
    });
    ++totals.followed;
    if (landed.path !== wanted.pathname) problems.push(`${where}: opened ${landed.path}`);
    else if (landed.text === null) problems.push(`${where}: no element with that id`);
    else if (!landed.inListing) problems.push(`${where}: the anchor is not in the listing`);
    else if (!landed.onScreen) problems.push(`${where}: the declaration is not on the screen`);
    else if (declaredName(landed.id) !== link.text.split(".").pop().toLowerCase() &&
      !landed.id.toLowerCase().endsWith(`.${link.text.toLowerCase()}`) &&
      landed.id.slice(2).toLowerCase() !== link.text.toLowerCase()) {
      problems.push(`${where}: lands on ${landed.text}, a declaration of another name`);
    } else if (landed.text.toLowerCase() !== link.text.toLowerCase()) {
      problems.push(`${where}: the anchor holds ${landed.text}`);
    }
    if (landed.path !== new URL(pathToFileURL(page).href).pathname) ++totals.otherPages;
    if (k < 2) {
      const fromTop = path.relative(site, page).split(path.sep).join("/");
      const problem = await followReference(tab, fromTop, line);
      if (problem === null) ++totals.referenced;
      else problems.push(`${where}: ${problem}`);
    }
  }
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const browser = await launchChromium();
  const problems = [];
  const totals = { followed: 0, otherPages: 0, noted: 0, referenced: 0 };
  const pages = samplePages(options.site, options.pages);
  await inTabs(browser, pages, (tab, page) =>
    followLinks(tab, page, options.perPage, problems, totals, options.site));
  await browser.close();
  console.log(`${pages.length} pages, ${totals.followed} names followed, ` +
    `${totals.otherPages} of them to another page, ${totals.noted} with their hover text, ` +
    `${totals.referenced} found back through their references`);
  for (const problem of problems.slice(0, 20)) console.log(`FAILED ${problem}`);
  if (problems.length > 0) process.exit(1);
  if (totals.followed === 0 || totals.otherPages === 0 || totals.referenced === 0) {
    console.log("FAILED: no linked name followed, or none to another page");
    process.exit(1);
  }
}

runMain(main);
