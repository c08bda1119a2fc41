// What the browser checks share: finding and starting Chromium, and the source's text as
// the converter reads it.
import { spawnSync } from "node:child_process";

export const SKIPPED = 77;

// The words the converter marks: the keyword table and the property directives.
export const KEYWORDS = new Set(
  ("ABSTRACT ABSOLUTE AND ARRAY AS ASM ASSEMBLER AUTOMATED BEGIN CASE CLASS CONST " +
    "CONSTRUCTOR CDECL DESTRUCTOR DIV DO DOWNTO DYNAMIC ELSE END END. EXCEPT EXPORT EXPORTS " +
    "EXTERNAL FILE FINALLY FOR FORWARD FUNCTION GOTO IF IMPLEMENTATION IMPORT IN INHERITED " +
    "INITIALIZATION INLINE INTERFACE IS LABEL LIBRARY MESSAGE MOD NAME NIL NOT OBJECT OF ON " +
    "OR OVERRIDE PACKED PASCAL PRIVATE PROCEDURE PROGRAM PROPERTY PROTECTED PUBLIC PUBLISHED " +
    "RAISE RECORD REGISTER REPEAT SET SHL SHR STDCALL STORED STRING THEN THREADVAR TO TYPE " +
    "TRY UNIT UNTIL USES VAR VIRTUAL WHILE WITH XOR READ WRITE DEFAULT NODEFAULT").split(" "));

// CI installs every tool, so there a missing one is a failure, not a skip.
export function skip(reason) {
  console.log(`SKIPPED: ${reason}`);
  process.exit(process.env.CI === "true" ? 1 : SKIPPED);
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    const found = spawnSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" });
    if (found.status === 0) return found.stdout.trim();
  }
  return null;
}

// Debian's chromium through playwright-core (no browser download), or a skip.
export async function launchChromium() {
  const executablePath = findChromium();
  if (!executablePath) skip("no chromium on PATH (apt-get install chromium) and CHROMIUM unset");
  let chromium;
  try {
    ({ chromium } = await import("playwright-core"));
  } catch {
    skip("playwright-core is not installed (npm ci --prefix tests/browser)");
  }
  return chromium.launch({
    executablePath,
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync"],
  });
}

// The bytes the program reads as text: those before the first Ctrl-Z.
export function textBytes(bytes) {
  const end = bytes.indexOf(0x1a);
  return end < 0 ? bytes : bytes.subarray(0, end);
}

// The source's lines as the program reads them, joined by LF as the HTML parser leaves them.
export function sourceText(decoded) {
  const lines = decoded.split(/\r\n|\r|\n/);
  if (lines.length > 0 && lines[lines.length - 1] === "") lines.pop();
  // The parser drops NUL characters from the body's text.
  return lines.join("\n").replaceAll("\0", "");
}

export function firstDifference(a, b) {
  let i = 0;
  while (i < a.length && i < b.length && a[i] === b[i]) ++i;
  return `at ${i}: shown ${JSON.stringify(a.slice(i, i + 40))}, ` +
    `source ${JSON.stringify(b.slice(i, i + 40))}`;
}

// Runs check on each item in up to four tabs at once.
export async function inTabs(browser, items, check) {
  const queue = [...items.entries()];
  const tabCount = Math.max(1, Math.min(4, (await import("node:os")).cpus().length));
  await Promise.all(Array.from({ length: tabCount }, async () => {
    const tab = await browser.newPage();
    for (let next = queue.shift(); next; next = queue.shift()) {
      await check(tab, next[1], next[0]);
    }
  }));
}

// Prints the first failures and ends with status 1 if there are any, or if the pages showed
// none of the three kinds of element counted in totals.
export function finish(failures, totals) {
  for (const failure of failures.slice(0, 20)) console.log(`FAILED ${failure}`);
  if (failures.length > 0) {
    console.log(`${failures.length} problems`);
    process.exit(1);
  }
  if (Object.values(totals).some((count) => count === 0)) {
    console.log("FAILED: the pages showed no keyword, comment or string at all");
    process.exit(1);
  }
}

export function runMain(main) {
  main().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
