// What the search checks share: a small tree with the names a reader looks for and the
// names an attacker would plant, publishing it, loading the site's search data in node, and
// the lines `LC_ALL=C grep -w -i -n` finds.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import vm from "node:vm";

export const HOSTILE_FILE = "<img src=x onerror=alert(1)>.pas";
export const HOSTILE_DIR = "\"><svg onload=window.__pwned=1>";

// The fixture's sources: path -> text.
export const FIXTURE = {
  "packages/fcl-base/src/contnrs.pp": [
    "unit contnrs;",
    "interface",
    "type",
    "  TFPHashList = class(TObject)",
    "    function Add(const AName: shortstring; Item: Pointer): Integer;",
    "  end;",
    "  TFPHashObjectList = class(TObject)",
    "  end;",
    "implementation",
    "{ TFPHashList: a list whose items are found by name }",
    "function TFPHashList.Add(const AName: shortstring; Item: Pointer): Integer;",
    "begin",
    "  Result := 0; // begin again",
    "end;",
    "end.",
  ].join("\n") + "\n",
  "rtl/objpas/classes/classesh.inc": "type\r\n  TFPList = class(TObject)\r\n  end;\r\n  TList = class(TObject)\r\n  end;\r\n",
  "rtl/unix/sysutils.pp": "unit sysutils;\ninterface\nimplementation\nbegin\nend.\n",
  "rtl/win/sysutils.pp": "unit SysUtils;\ninterface\nimplementation\nbegin\nend.\n",
  "rtl/inc/astrings.inc": "procedure fpc_AnsiStr_Concat(var DestS: RawByteString);\nbegin\n  { 'BEGIN' in a comment, begin in code }\nend;\n",
  [`hostile/${HOSTILE_FILE}`]: "unit Hostile;\ninterface\ntype\n  &begin = record\n  end;\nprocedure &end;\nimplementation\nprocedure &end;\nbegin\nend;\nend.\n",
  [`${HOSTILE_DIR}/x.pas`]: "program X;\nbegin\n  WriteLn('<script>window.__pwned=2</script> begin');\nend.\n",
  "unicode/Stra\u00dfe.pas": "unit Stra\u00dfe;\n{ Gr\u00fc\u00dfe: a unit named with a sharp s }\ninterface\nimplementation\nend.\n",
};

export function makeFixture(top) {
  for (const [relative, text] of Object.entries(FIXTURE)) {
    fs.mkdirSync(path.join(top, path.dirname(relative)), { recursive: true });
    fs.writeFileSync(path.join(top, relative), text);
  }
}

// Publishes the fixture with program (and any more options) into a new temporary
// directory: {tree, site}.
export function publishFixture(program, options = []) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "codeglow-search-"));
  const tree = path.join(dir, "tree");
  const site = path.join(dir, "site");
  makeFixture(tree);
  const run = spawnSync(program, ["--quiet", "--search", ...options, tree, site], { encoding: "utf8" });
  if (run.status !== 0) throw new Error(`codeglow-site failed: ${run.stderr}`);
  return { dir, tree, site };
}

// The site's script and data run in a node context: the script's search core, with data
// files read from the site, each once what before(file) returns has settled.
export function loadSearch(site, before = () => undefined) {
  const context = vm.createContext({ TextEncoder, URL, console });
  vm.runInContext(fs.readFileSync(path.join(site, "codeglow-search.js"), "utf8"), context);
  const api = context.CodeglowSearch;
  const load = api.loader((file) => Promise.resolve(before(file)).then(() => {
    vm.runInContext(fs.readFileSync(path.join(site, "codeglow-search", file), "utf8"), context);
  }));
  return { api, search: api.core.makeSearch(load) };
}

// Every line of the files that holds all words, as `LC_ALL=C grep -w -i -n` finds them:
// Map path -> [line numbers], for files given relative to top.
export function grepLines(top, files, words) {
  let found = null;
  for (const word of words) {
    const hits = new Map();
    for (let i = 0; i < files.length; i += 500) {
      const run = spawnSync("grep", ["-a", "-H", "-n", "-w", "-i", "-F", "-e", word, "--", ...files.slice(i, i + 500)],
        { cwd: top, env: { ...process.env, LC_ALL: "C" }, maxBuffer: 1 << 30 });
      if (run.status > 1) throw new Error(`grep failed: ${run.stderr}`);
      for (const line of run.stdout.toString("latin1").split("\n")) {
        const match = /^(.*?):(\d+):/.exec(line);
        if (!match) continue;
        const file = Buffer.from(match[1], "latin1").toString("utf8");
        if (!hits.has(file)) hits.set(file, []);
        hits.get(file).push(Number(match[2]));
      }
    }
    if (found === null) found = hits;
    else {
      for (const [file, lines] of found) {
        const other = new Set(hits.get(file) ?? []);
        const both = lines.filter((n) => other.has(n));
        if (both.length > 0) found.set(file, both); else found.delete(file);
      }
    }
  }
  return found;
}

// The differences between what the site finds and what grep finds, as messages.
export function compareLines(word, site, grep) {
  const problems = [];
  for (const [file, lines] of grep) {
    const shown = site.get(file);
    if (!shown) problems.push(`${word}: ${file} not found (grep: lines ${lines.slice(0, 5)})`);
    else if (shown.join() !== lines.join()) {
      problems.push(`${word}: ${file} lines ${shown.slice(0, 8)} where grep has ${lines.slice(0, 8)}`);
    }
  }
  for (const file of site.keys()) {
    if (!grep.has(file)) problems.push(`${word}: ${file} found, grep finds nothing there`);
  }
  return problems;
}

export function sourcesBelow(top, suffixes, relative = "") {
  const found = [];
  for (const entry of fs.readdirSync(path.join(top, relative), { withFileTypes: true })) {
    const name = relative ? `${relative}/${entry.name}` : entry.name;
    if (entry.isDirectory()) found.push(...sourcesBelow(top, suffixes, name));
    else if (entry.isFile() && suffixes.some((s) => entry.name.toLowerCase().endsWith(s))) found.push(name);
  }
  return found.sort();
}

export function hasGrep() {
  try {
    execFileSync("grep", ["--version"]);
    return true;
  } catch {
    return false;
  }
}
