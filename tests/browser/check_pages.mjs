// Opens converted pages in headless Chromium and checks what the browser made of them: the
// listing's text, as parsed, equals the source decoded in the encoding the browser chose,
// keywords sit inside B, comment text inside I and string text inside a blue FONT.
//
//   node check_pages.mjs --program build/codeglow --corpus-pages 200 SOURCE...
//
// Exit status 77 (skipped) when chromium or playwright-core is missing, unless CI=true.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { KEYWORDS, finish, firstDifference, inTabs, launchChromium, runMain, sourceText, textBytes } from "./browser_support.mjs";
const CORPUS_PACKAGE = "fpc-source-3.2.2";
const SUFFIXES = [".pas", ".pp", ".inc", ".lpr", ".dpr"];

function parseArguments(argv) {
  const options = { program: null, corpusPages: 200, sources: [] };
  for (let i = 0; i < argv.length; ++i) {
    if (argv[i] === "--program") options.program = argv[++i];
    else if (argv[i] === "--corpus-pages") options.corpusPages = Number(argv[++i]);
    else options.sources.push(argv[i]);
  }
  if (!options.program) throw new Error("--program is required");
  return options;
}

// Every corpus file, sorted; the sample takes evenly spaced files plus some with bytes
// above 127, so that the browser's guess of the encoding is exercised.
function corpusSample(count) {
  let listed;
  try {
    listed = execFileSync("dpkg", ["-L", CORPUS_PACKAGE], { encoding: "utf8" });
  } catch {
    return [];
  }
  const files = listed.split("\n")
    .filter((f) => SUFFIXES.some((s) => f.toLowerCase().endsWith(s)))
    .filter((f) => fs.statSync(f, { throwIfNoEntry: false })?.isFile())
    .sort();
  if (files.length === 0 || count <= 0) return [];
  const step = Math.max(1, Math.floor(files.length / count));
  const chosen = new Set();
  for (let i = 0; i < files.length && chosen.size < count; i += step) chosen.add(files[i]);
  let withHighBytes = 0;
  for (const file of files) {
    if (withHighBytes >= 20) break;
    if (!chosen.has(file) && fs.readFileSync(file).some((b) => b > 127)) {
      chosen.add(file);
      ++withHighBytes;
    }
  }
  return [...chosen];
}

function count(text, fragment) {
  return text.split(fragment).length - 1;
}

function checkPage(seen, html) {
  const problems = [];
  const expected = sourceText(seen.source);
  if (seen.text !== expected) problems.push(`text differs ${firstDifference(seen.text, expected)}`);
  const notKeyword = seen.bold.find((word) => !KEYWORDS.has(word.replace(/[a-z]/g,
    (c) => c.toUpperCase())));
  if (notKeyword !== undefined) problems.push(`B holds a word that is no keyword: ${notKeyword}`);
  const notComment = seen.italic.find((t) => !/^(\{|\(\*|\/\/)/.test(t));
  if (notComment !== undefined) problems.push(`I holds no comment: ${notComment.slice(0, 40)}`);
  const notString = seen.blue.find((t) => !t.startsWith("'"));
  if (notString !== undefined) problems.push(`blue FONT holds no string: ${notString.slice(0, 40)}`);
  if (seen.bold.length !== count(html, "<B>")) {
    problems.push(`${seen.bold.length} B elements for ${count(html, "<B>")} <B> tags`);
  }
  if (seen.italic.length !== count(html, "<I>")) {
    problems.push(`${seen.italic.length} I elements for ${count(html, "<I>")} <I> tags`);
  }
  return problems;
}

async function main() {
  const options = parseArguments(process.argv.slice(2));
  const browser = await launchChromium();
  const sources = [...options.sources, ...corpusSample(options.corpusPages)];
  const work = fs.mkdtempSync(path.join(os.tmpdir(), "codeglow-browser-"));
  const failures = [];
  const charsets = new Map();
  const totals = { bold: 0, italic: 0, blue: 0 };
  // Converts and checks one source in a tab of its own.
  async function checkSource(tab, source, index) {
    const pagePath = path.join(work, `${index}.htm`);
    const run = spawnSync(options.program, [source, pagePath], { stdio: ["ignore", "pipe", "ignore"] });
    if (run.status !== 0) {
      failures.push(`${source}: exit status ${run.status}`);
      return;
    }
    await tab.goto(`file://${pagePath}`);
    // The source is decoded by the browser's own decoder, in the encoding it chose.
    const sourceBase64 = Buffer.from(textBytes(fs.readFileSync(source))).toString("base64");
    const seen = await tab.evaluate((base64) => {
      const pre = document.querySelector("pre");
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const texts = (selector) => [...pre.querySelectorAll(selector)].map((e) => e.textContent);
      return {
        charset: document.characterSet,
        source: new TextDecoder(document.characterSet).decode(bytes),
        text: pre ? pre.textContent : "",
        bold: texts("b"),
        italic: texts("i"),
        blue: [...pre.querySelectorAll("font")]
          .filter((f) => (f.getAttribute("color") || "").toLowerCase() === "blue")
          .map((f) => f.textContent),
      };
    }, sourceBase64);
    charsets.set(seen.charset, (charsets.get(seen.charset) || 0) + 1);
    totals.bold += seen.bold.length;
    totals.italic += seen.italic.length;
    totals.blue += seen.blue.length;
    const html = fs.readFileSync(pagePath, "latin1");
    for (const problem of checkPage(seen, html)) failures.push(`${source}: ${problem}`);
    fs.rmSync(pagePath);
  }

  try {
    await inTabs(browser, sources, checkSource);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }

  console.log(`${sources.length} pages opened in Chromium; encodings chosen: ` +
    [...charsets].map(([name, n]) => `${name} ${n}`).join(", "));
  console.log(`elements seen: ${totals.bold} B, ${totals.italic} I, ${totals.blue} blue FONT`);
  finish(failures, totals);
}

runMain(main);
