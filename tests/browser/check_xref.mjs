// What a linked name is and where it is used, in headless Chromium from file://, on a small
// tree with hostile names published with --identifier-links: resting on a name or giving it
// the focus shows its kind and unit, landing on a declaration offers its references, the
// list shows each file and line as text and a click opens the line, Escape closes it; no
// name or line of the tree runs as script; with JavaScript off the links still work; and
// the same from a web server.
//
//   node check_xref.mjs --program build/codeglow-site
//
// Exit status 77 (skipped) when chromium or playwright-core is missing, unless CI=true.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { launchChromium, runMain } from "./browser_support.mjs";

const HOSTILE_FILE = "<img src=x onerror=alert(1)>.pas";
const HOSTILE_DIR = "\"><svg onload=window.__pwned=1>";
const TREE = {
  [`hostile/${HOSTILE_FILE}`]: "unit Hostile;\n{$mode objfpc}\ninterface\ntype\n  TThing = record\n" +
    "    Size: Integer;\n  end;\nvar\n  Shared: TThing;\nprocedure Touch(var T: TThing);\n" +
    "implementation\n" +
    "procedure Touch(var T: TThing);\nbegin\n  T.Size := 1;\nend;\nend.\n",
  [`${HOSTILE_DIR}/user.lpr`]: "program User;\n{$mode objfpc}\nuses Hostile;\nvar\n  T: TThing;\n" +
    "begin\n  Touch(T); WriteLn('<script>window.__pwned=2</script>');\nend.\n",
  // A field used on more lines than a list shows at once.
  "many.lpr": "program Many;\n{$mode objfpc}\nuses Hostile;\nbegin\n" +
    "  Shared.Size := 0;\n".repeat(1100) + "end.\n",
};

function publish(program) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "codeglow-xref-"));
  for (const [relative, text] of Object.entries(TREE)) {
    fs.mkdirSync(path.join(dir, "tree", path.dirname(relative)), { recursive: true });
    fs.writeFileSync(path.join(dir, "tree", relative), text);
  }
  const run = spawnSync(program, ["--quiet", "--identifier-links", path.join(dir, "tree"),
    path.join(dir, "site")], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`codeglow-site failed: ${run.stderr}`);
  return dir;
}

const cardText = (tab) => tab.waitForFunction(() => {
  const card = document.getElementById("cg-note");
  return card && !card.hidden ? card.textContent : null;
}, null, { timeout: 10000 }).then((h) => h.jsonValue()).catch(() => null);

async function main() {
  const options = { program: null };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) if (argv[i] === "--program") options.program = argv[++i];
  if (!options.program) throw new Error("--program is required");
  const browser = await launchChromium();
  const dir = publish(options.program);
  const failures = [];
  const userPage = pathToFileURL(path.join(dir, "site", HOSTILE_DIR, "user.lpr.html")).href;
  const expect = (what, got, wanted) => {
    if (got !== wanted) failures.push(`${what}: ${JSON.stringify(got)}, not ${JSON.stringify(wanted)}`);
  };

  const context = await browser.newContext();
  const tab = await context.newPage();
  tab.on("pageerror", (error) => failures.push(`script error ${error.message}`));
  tab.on("dialog", async (dialog) => { failures.push(`a dialog opened: ${dialog.message()}`); await dialog.dismiss(); });
  await tab.goto(userPage);
  const link = (name) => tab.locator("pre.listing a:not([id])", { hasText: new RegExp(`^${name}$`) }).first();
  await link("TThing").hover();
  expect("hover on TThing", await cardText(tab), "TThing, record in Hostile");
  await tab.mouse.move(0, 0);
  await link("Touch").focus();
  expect("focus on Touch", await cardText(tab), "Touch, procedure in Hostile");

  // Landing on the declaration offers its references; the list shows the hostile path and
  // the line with a script in a string, as text.
  await link("TThing").click();
  await tab.waitForSelector(".cg-decl:not([hidden]) button", { timeout: 10000 });
  expect("the bar", await tab.textContent(".cg-decl"), "TThing, record in Hostilereferences (4)");
  await tab.click(".cg-decl button");
  await tab.waitForSelector(".cg-refs:not([hidden]) li .cg-text:not(:empty)", { timeout: 10000 });
  expect("the list's heading", await tab.textContent(".cg-refs h2"),
    "TThing, record in Hostile: used on 4 lines in 2 files");
  const groups = await tab.$$eval(".cg-refs details", (ds) => ds.map((d) => [
    d.querySelector("summary").textContent,
    [...d.querySelectorAll("li")].map((li) => li.textContent)]));
  expect("the list", JSON.stringify(groups), JSON.stringify([
    [`hostile/${HOSTILE_FILE}.html (3)`,
      ["9Shared: TThing;", "10procedure Touch(var T: TThing);", "12procedure Touch(var T: TThing);"]],
    [`${HOSTILE_DIR}/user.lpr.html (1)`, ["5T: TThing;"]]]));
  await tab.keyboard.press("Escape");
  expect("Escape closes the list", await tab.isVisible(".cg-refs"), false);

  // Touch's references: the entry with a script in its text opens its line.
  await tab.goto(userPage);
  await link("Touch").click();
  await tab.waitForSelector(".cg-decl:not([hidden]) button:not([disabled])", { timeout: 10000 });
  await tab.click(".cg-decl button");
  const entry = await tab.waitForSelector(".cg-refs li a", { timeout: 10000 });
  await tab.waitForSelector(".cg-refs li .cg-text:not(:empty)", { timeout: 10000 });
  expect("the line's text", await entry.textContent(), "7Touch(T); WriteLn('<script>window.__pwned=2</script>');");
  await entry.click();
  await tab.waitForFunction(() => location.hash === "#L7", null, { timeout: 10000 }).catch(() => {});
  expect("the entry opens", decodeURIComponent(new URL(tab.url()).pathname).endsWith(`${HOSTILE_DIR}/user.lpr.html`) &&
    new URL(tab.url()).hash, "#L7");
  expect("planted scripts", await tab.evaluate(() => window.__pwned ?? null), null);
  expect("planted elements", await tab.evaluate(() =>
    document.querySelectorAll(".cg-refs img, .cg-refs svg, .cg-refs script, .cg-note img").length), 0);

  // A file's lines come a thousand at a time, the rest on asking.
  await tab.goto(`${pathToFileURL(path.join(dir, "site", "hostile", HOSTILE_FILE)).href}.html#d-TThing.Size`);
  await tab.click(".cg-decl button:not([disabled])");
  await tab.waitForSelector(".cg-refs:not([hidden]) li .cg-text:not(:empty)", { timeout: 10000 });
  const many = () => tab.$$eval(".cg-refs details", (ds) => ds.map((d) => [
    d.querySelector("summary").textContent, d.querySelectorAll("li").length,
    d.querySelector(".cg-more")?.textContent ?? null]));
  expect("a long list at first", JSON.stringify(await many()), JSON.stringify([
    ["many.lpr.html (1100)", 1000, "100 more lines"], [`hostile/${HOSTILE_FILE}.html (1)`, 1, null]]));
  await tab.click(".cg-refs .cg-more");
  expect("the rest of it", JSON.stringify(await many()), JSON.stringify([
    ["many.lpr.html (1100)", 1100, null], [`hostile/${HOSTILE_FILE}.html (1)`, 1, null]]));

  // Without JavaScript the links still go to the declarations, and nothing else shows.
  const plain = await browser.newContext({ javaScriptEnabled: false });
  const still = await plain.newPage();
  await still.goto(userPage);
  await still.locator("pre.listing a:not([id])", { hasText: /^TThing$/ }).first().click();
  await still.waitForLoadState("load");
  expect("without JavaScript", decodeURIComponent(new URL(still.url()).pathname).endsWith(`hostile/${HOSTILE_FILE}.html`) &&
    new URL(still.url()).hash, "#d-TThing");
  expect("no bar without JavaScript", await still.$(".cg-decl"), null);

  // From a web server the data loads as from file://.
  const site = path.join(dir, "site");
  const server = http.createServer((request, response) => {
    const file = path.join(site, decodeURIComponent(new URL(request.url, "http://x").pathname));
    if (!file.startsWith(site) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    const type = file.endsWith(".js") ? "text/javascript" : file.endsWith(".css") ? "text/css" : "text/html";
    response.writeHead(200, { "Content-Type": `${type}; charset=utf-8` }).end(fs.readFileSync(file));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  const served = `http://127.0.0.1:${server.address().port}`;
  await tab.goto(`${served}/${encodeURIComponent(HOSTILE_DIR)}/user.lpr.html`);
  await link("TThing").hover();
  expect("hover from a web server", await cardText(tab), "TThing, record in Hostile");
  await link("Touch").click();
  await tab.click(".cg-decl button:not([disabled])");
  const servedEntry = await tab.waitForSelector(".cg-refs li .cg-text:not(:empty)", { timeout: 10000 })
    .then((e) => e.textContent()).catch(() => null);
  expect("references from a web server", servedEntry, "Touch(T); WriteLn('<script>window.__pwned=2</script>');");
  server.close();

  await browser.close();
  fs.rmSync(dir, { recursive: true, force: true });
  for (const failure of failures) console.log(`FAILED ${failure}`);
  if (failures.length > 0) process.exit(1);
  console.log("hover, focus, references, hostile names, no JavaScript and a web server checked");
}

runMain(main);
