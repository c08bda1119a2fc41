#include "site/search_script.h"

#include "site/site_paths.h"

namespace codeglow::site {

std::string SearchScriptFor(std::uint32_t namesParts) {
    constexpr std::string_view kMarker = "/*names-parts*/0";
    std::string script(kSearchScript);
    const std::size_t at = script.find(kMarker);
    if (at != std::string::npos && namesParts > 0) {
        script.replace(at, kMarker.size(), std::to_string(namesParts));
    }
    return script;
}

std::string SearchScriptTag(std::size_t depth) {
    return "<script src=\"" + UpToTop(depth) + std::string(kSearchScriptName) +
           "\" charset=\"utf-8\" defer></script>\n";
}

// The data it reads is described in search_data.h. Results are built as DOM nodes with
// their text set, never from HTML strings, so no name in the tree can become markup.
const std::string_view kSearchScript = R"js(// The search box of a site made by codeglow-site.
(function (global) {
  "use strict";

  // Numbers in the data: continuation digits, then one of 64 final digits.
  const FINAL = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
  const MORE = "!#$%&()*,-.:;=?@[]^_`{|}~";
  const DIGIT = new Int16Array(128).fill(-1);
  for (let i = 0; i < 64; ++i) DIGIT[FINAL.charCodeAt(i)] = i;
  for (let i = 0; i < MORE.length; ++i) DIGIT[MORE.charCodeAt(i)] = 64 + i;

  // How many names parts follow n0, as codeglow-site wrote this script for its data.
  const NAMES_PARTS = /*names-parts*/0;
  const MAX_ROWS = 50;
  const FILES_PER_PAGE = 10;
  const LINES_PER_PAGE = 20000;
  const WORD_PAUSE = 80;  // ms after a keystroke before words are looked up
  const LINES_SHOWN = 300;
  const UNIT_KINDS = new Set(["unit", "program", "library", "package"]);
  const TYPE_KINDS = new Set(["class", "record", "object", "interface", "dispinterface", "type"]);
  const ROUTINE_KINDS = new Set(["procedure", "function", "constructor", "destructor", "operator"]);

  // Units and types first, then files, routines, and any other kind after them.
  function kindRank(kind) {
    if (UNIT_KINDS.has(kind)) return 0;
    if (TYPE_KINDS.has(kind)) return 1;
    if (kind === "file") return 2;
    if (ROUTINE_KINDS.has(kind)) return 3;
    return 4;
  }

  function readNumbers(text, at, count, out) {
    for (let k = 0; k < count; ++k) {
      let value = 0;
      for (;;) {
        const d = DIGIT[text.charCodeAt(at++)];
        if (!(d >= 0)) throw new Error("codeglow-search: damaged data");
        if (d < 64) { value = value * 64 + d; break; }
        value = value * MORE.length + d - 63;
      }
      out[k] = value;
    }
    return at;
  }
  const one = [0];
  function readNumber(cursor) {
    cursor.at = readNumbers(cursor.text, cursor.at, 1, one);
    return one[0];
  }
  function readFixed(text, at, width) {
    let value = 0;
    for (let i = 0; i < width; ++i) value = value * 64 + DIGIT[text.charCodeAt(at + i)];
    return value;
  }

  // Letter case folds for A-Z only, so a name and its key have the same length.
  function lower(text) {
    return text.replace(/[A-Z]+/g, (s) => s.toLowerCase());
  }

  function isUpper(c) { return c >= 65 && c <= 90; }
  function isDigit(c) { return c >= 48 && c <= 57; }
  function isWordChar(c) { return isUpper(c) || (c >= 97 && c <= 122) || isDigit(c) || c > 127; }

  // A word of a name begins at its start, at a capital, where digits start or stop, and
  // after anything but a letter or digit ("_", ".", "/"), which also stands alone.
  function startsWord(name, i) {
    if (i === 0) return true;
    const c = name.charCodeAt(i);
    const before = name.charCodeAt(i - 1);
    return !isWordChar(c) || !isWordChar(before) || isUpper(c) || isDigit(c) !== isDigit(before);
  }

  // The words of name that a word-start match passed over before its last letter.
  function skippedWords(name, positions, m) {
    let skipped = 0;
    for (let i = 0, k = 0; i < positions[m - 1]; ++i) {
      if (k < m && positions[k] === i) { ++k; continue; }
      if (isWordChar(name.charCodeAt(i)) && startsWord(name, i)) ++skipped;
    }
    return skipped;
  }

  // Each letter of query begins a word of name or continues the letter before; positions
  // receives where each letter matched, the earliest such way. Returns the number of words
  // begun, or -1. From the last letter back, fits[qi][j] says that letters qi... can match
  // with letter qi at j, and later[qi][j] that some word start at j or after can take it:
  // a table of query by name, so a long query over a long name stays quick.
  let fits = new Uint8Array(1024);
  let later = new Uint8Array(1024);
  let starts = new Uint8Array(256);
  function wordStartMatch(query, key, name, positions) {
    const m = query.length;
    const n = key.length;
    if (m === 0 || m > n) return m === 0 ? 0 : -1;
    const w = n + 1;
    if (fits.length < m * w) {
      fits = new Uint8Array(2 * m * w);
      later = new Uint8Array(2 * m * w);
    }
    if (starts.length < n) starts = new Uint8Array(2 * n);
    for (let j = 0; j < n; ++j) starts[j] = startsWord(name, j) ? 1 : 0;
    for (let qi = m - 1; qi >= 0; --qi) {
      const c = query.charCodeAt(qi);
      const row = qi * w;
      const next = row + w;
      fits[row + n] = 0;
      later[row + n] = 0;
      for (let j = n - 1; j >= 0; --j) {
        // The next letter either continues at j + 1 or begins a word after j.
        const fit = key.charCodeAt(j) === c && (qi === m - 1 || fits[next + j + 1] === 1 || later[next + j + 1] === 1) ? 1 : 0;
        fits[row + j] = fit;
        later[row + j] = (fit & starts[j]) | later[row + j + 1];
      }
    }
    let begun = 0;
    for (let qi = 0, previous = -1; qi < m; ++qi) {
      const row = qi * w;
      let j = previous + 1;
      while (j < n && !(fits[row + j] === 1 && (starts[j] === 1 || (qi > 0 && j === previous + 1)))) ++j;
      if (j === n) return -1;
      positions[qi] = j;
      begun += starts[j];
      previous = j;
    }
    return begun;
  }

  // What a name's character c is for its word starts: 0 neither letter nor digit, 1 lower
  // case or beyond ASCII, 2 capital, 3 digit; a letter or digit begins a word after a 0,
  // as a capital, or where digits start or stop, as startsWord says.
  function letterClass(c) {
    return c >= 97 && c <= 122 ? 1 : c >= 65 && c <= 90 ? 2 : c >= 48 && c <= 57 ? 3 : c > 127 ? 1 : 0;
  }
  function beginsWord(now, before) {
    return now !== 0 && (before === 0 || now === 2 || (now === 3) !== (before === 3));
  }

  // Among the names query is a prefix of: 0 when it is the name's initials, the letters
  // that begin its words ("tp" for TPoint, "tpa" for TPasArray); 1 when the initials begin
  // with it (TPointArray for "tp"); 2 otherwise (tpnumlib).
  function prefixOrder(query, name) {
    const m = query.length;
    let k = 0;
    let before = 0;  // the class of the character before; 0 for none
    for (let i = 0; i < name.length; ++i) {
      const c = name.charCodeAt(i);
      const now = letterClass(c);
      const begins = beginsWord(now, before);
      before = now;
      if (!begins) continue;
      if (k === m) return 1;
      if ((now === 2 ? c + 32 : c) !== query.charCodeAt(k)) return 2;
      ++k;
    }
    return k === m ? 0 : 2;
  }

  // prefixOrder for name i of table, from what it keeps of each name once looked at: how
  // many of its first letters begin words (lead), how many words it has, and the letter
  // that begins the word after those; only a name whose later initials may still match
  // query is looked at letter by letter again.
  function prefixOrderOf(query, table, i) {
    if (!table.lead) {
      table.lead = new Uint8Array(table.names.length);  // 0: not yet looked at; else lead + 1
      table.words = new Uint8Array(table.names.length);
      table.nextInitial = new Uint16Array(table.names.length);
    }
    const name = table.names[i];
    if (table.lead[i] === 0) {
      let lead = 0;
      let words = 0;
      let next = 0;
      let before = 0;
      for (let j = 0; j < name.length; ++j) {
        const c = name.charCodeAt(j);
        const now = letterClass(c);
        const begins = beginsWord(now, before);
        before = now;
        if (begins && lead === j) ++lead;
        else if (begins && next === 0) next = now === 2 ? c + 32 : c;
        if (begins) ++words;
      }
      table.lead[i] = Math.min(lead, 253) + 1;
      table.words[i] = Math.min(words, 254);
      table.nextInitial[i] = next;
    }
    const m = query.length;
    const lead = table.lead[i] - 1;
    if (lead >= m) return table.words[i] === m ? 0 : 1;
    if (table.nextInitial[i] !== query.charCodeAt(lead)) return 2;
    return prefixOrder(query, name);
  }

  // How well name (key: its lower case; base: where its last part starts) matches query:
  // tier 0 exact, 1 prefix, 2 word starts, 3 substring, each with a finer order; null when
  // it does not match.
  const scratch = new Int32Array(256);
  function matchOf(query, key, name, base) {
    const m = query.length;
    if (key === query) return { tier: 0, sub: 0, at: 0 };
    if (base > 0 && key.length - base === m && key.startsWith(query, base)) return { tier: 0, sub: 1, at: base };
    if (key.startsWith(query)) return { tier: 1, sub: prefixOrder(query, name), at: 0 };
    if (base > 0 && key.startsWith(query, base)) return { tier: 1, sub: 3, at: base };
    if (m <= scratch.length) {
      // Fewer words passed over first, then fewer letters that continue a word.
      const begun = wordStartMatch(query, key, name, scratch);
      if (begun >= 0) return { tier: 2, sub: Math.min(63, 4 * skippedWords(name, scratch, m) + m - begun), at: -1 };
    }
    const at = key.indexOf(query);
    if (at >= 0) return { tier: 3, sub: Math.min(63, at), at };
    return null;
  }

  // The letters of name that query matched, as a list of positions.
  function marksOf(query, key, name, base) {
    const found = matchOf(query, key, name, base);
    if (!found) return [];
    if (found.at >= 0) return Array.from({ length: query.length }, (_, i) => found.at + i);
    const positions = new Int32Array(query.length);
    wordStartMatch(query, key, name, positions);
    return Array.from(positions);
  }

  // The keys of names, text being the names joined by "\n": the whole text folded at once,
  // and names beyond ASCII again one by one, since toLowerCase folds more than A-Z there.
  function keysOf(names, text) {
    const keys = text.toLowerCase().split("\n");
    if (/[^\0-\x7f]/.test(text)) {
      for (let i = 0; i < names.length; ++i) if (/[^\0-\x7f]/.test(names[i])) keys[i] = lower(names[i]);
    }
    return keys;
  }

  // A table of names: names once each, and for each its entries [first[i], first[i + 1]).
  function makeTable(names, kinds, first, kind, path, line, lastPart, text = names.join("\n")) {
    const keys = names.length === 0 ? [] : keysOf(names, text);
    const bases = new Int32Array(names.length);
    for (let i = 0; i < names.length; ++i) bases[i] = names[i].lastIndexOf(lastPart) + 1;
    const ranks = Uint8Array.from(kinds, kindRank);
    return { names, keys, bases, kinds, ranks, first, kind, path, line, least: null };
  }

  // Builds a table from a names part of the data.
  function tableOfPart(data) {
    const names = data.names === "" ? [] : data.names.slice(0, -1).split("\n");
    const width = 1 + data.wp + data.wl;
    const count = data.entries.length / width;
    const first = new Int32Array(names.length + 1);
    const kind = new Uint8Array(count);
    const path = new Int32Array(count);
    const line = new Int32Array(count);
    let name = -1;
    for (let e = 0, at = 0; e < count; ++e, at += width) {
      const head = DIGIT[data.entries.charCodeAt(at)];
      if (head & 1) first[++name] = e;
      kind[e] = head >> 1;
      path[e] = readFixed(data.entries, at + 1, data.wp);
      line[e] = readFixed(data.entries, at + 1 + data.wp, data.wl);
    }
    first[names.length] = count;
    return makeTable(names, data.kinds, first, kind, path, line, ".", data.names.slice(0, -1));
  }

  // Builds a table from plain entries {name, kind, path, line}, paths given as indexes.
  function tableOfEntries(entries) {
    const sorted = [...entries].sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const names = [];
    const kinds = [];
    const first = [];
    sorted.forEach((entry, e) => {
      if (names[names.length - 1] !== entry.name) { names.push(entry.name); first.push(e); }
      if (!kinds.includes(entry.kind)) kinds.push(entry.kind);
    });
    first.push(sorted.length);
    return makeTable(names, kinds, Int32Array.from(first), Uint8Array.from(sorted, (e) => kinds.indexOf(e.kind)),
      Int32Array.from(sorted, (e) => e.path), Int32Array.from(sorted, (e) => e.line ?? 0), ".");
  }

  function tableOfPaths(paths) {
    const count = paths.length;
    const first = Int32Array.from({ length: count + 1 }, (_, i) => i);
    return makeTable(paths, ["file"], first, new Uint8Array(count), first.subarray(0, count),
      new Int32Array(count), "/");
  }

  const SUB = 8 * 4096 * 1024;  // what one step of tier * 64 + sub adds to a score
  const TIER = 64 * SUB;

  // The score of each entry of names[i] in table for a match of tier and sub: lower is
  // better. Entries that beat the worst of best.rows go into them, which stay sorted and at
  // most MAX_ROWS long; best.worst is the score a row must beat.
  function offer(best, t, table, i, tier, sub, pathCosts) {
    const rows = best.rows;
    const nameLength = Math.min(table.names[i].length, 1023);
    for (let e = table.first[i]; e < table.first[i + 1]; ++e) {
      const score = (((tier * 64 + sub) * 8 + table.ranks[table.kind[e]]) * 4096 +
        Math.min(pathCosts[table.path[e]], 4095)) * 1024 + nameLength;
      if (score >= best.worst) continue;
      let at = rows.length;
      while (at > 0 && rows[at - 1].score > score) --at;
      rows.splice(at, 0, { score, table: t, name: i, entry: e });
      if (rows.length > MAX_ROWS) rows.pop();
      if (rows.length === MAX_ROWS) best.worst = rows[MAX_ROWS - 1].score;
    }
  }

  // Where the letters of query from the kth on end in key, placed in order each as early as
  // it can be after j, where the ones before it ended; -1 when they are not all there. Every
  // tier needs the letters in order, and a query that goes on from a shorter one goes on
  // from where that one's letters ended.
  function endInOrder(query, key, k, j) {
    for (; k < query.length; ++k) {
      j = key.indexOf(query[k], j + 1);
      if (j < 0) return -1;
    }
    return j;
  }

  // For each name of table, the lowest score below the tiers any of its entries can have.
  function leastScores(table, pathCosts) {
    const least = new Float64Array(table.names.length);
    for (let i = 0; i < least.length; ++i) {
      let low = Infinity;
      for (let e = table.first[i]; e < table.first[i + 1]; ++e) {
        low = Math.min(low, table.ranks[table.kind[e]] * 4096 + Math.min(pathCosts[table.path[e]], 4095));
      }
      least[i] = low * 1024 + Math.min(table.names[i].length, 1023);
    }
    return least;
  }

  // What each path adds to its rows' scores: its length, and for a file built for another
  // platform than the site's (others[i] is "1") more than any length, so that among rows
  // otherwise equal the code a reader of this site runs comes first.
  const OTHER_PLATFORM = 2048;
  const pathCostsOf = new WeakMap();
  function costsOf(paths, others) {
    const known = pathCostsOf.get(paths);
    if (known && known.others === others) return known.costs;
    const costs = Int32Array.from(paths, (p, i) =>
      Math.min(p.length, OTHER_PLATFORM - 1) + (others?.[i] === "1" ? OTHER_PLATFORM : 0));
    pathCostsOf.set(paths, { others, costs });
    return costs;
  }

  // Adds the entries of tables[from...] that match q (lower case) to best ({rows, worst},
  // as offer keeps them) and returns, for each of those tables, the names that hold the
  // query's letters in order, with where those letters end: every name any longer query can
  // match, so that a query that begins with this one need only look at those (within[t],
  // {names, ends, length: of its query}, or every name where it is null). Exact and prefix
  // matches are found first; names that can only match by word starts or as a substring are
  // looked at only while fewer than MAX_ROWS entries match better.
  function rankInto(q, tables, pathCosts, within, best, from) {
    const m = q.length;
    const matched = [];
    const later = [];
    for (let t = from; t < tables.length; ++t) {
      const table = tables[t];
      table.least ??= leastScores(table, pathCosts);
      const { keys, bases, least } = table;
      const names = within[t]?.names;
      const ends = within[t]?.ends;
      const done = names ? within[t].length : 0;
      const count = names ? names.length : keys.length;
      const holding = new Int32Array(count);
      const holdingEnds = new Int32Array(count);
      const rest = new Int32Array(count);
      let held = 0;
      let deferred = 0;
      for (let c = 0; c < count; ++c) {
        const i = names ? names[c] : c;
        const key = keys[i];
        const end = endInOrder(q, key, done, names ? ends[c] : -1);
        if (end < 0) continue;
        holdingEnds[held] = end;
        holding[held++] = i;
        const base = bases[i];
        let step;  // tier * 64 + sub
        if (key === q) step = 0;
        else if (base > 0 && key.length - base === m && key.startsWith(q, base)) step = 1;
        else if (key.startsWith(q)) step = 64;
        else if (base > 0 && key.startsWith(q, base)) step = 67;
        else { rest[deferred++] = i; continue; }
        // No entry of the name can do better than its best kind and path; a prefix's finer
        // order is found only for a name that may still get a row.
        if (step * SUB + least[i] >= best.worst) continue;
        if (step === 64) step += prefixOrderOf(q, table, i);
        offer(best, t, table, i, step >> 6, step & 63, pathCosts);
      }
      matched[t] = { names: holding.subarray(0, held), ends: holdingEnds.subarray(0, held), length: m };
      later[t] = rest.subarray(0, deferred);
    }
    // Word starts and substrings score a tier or more below any exact or prefix match.
    for (let t = from; t < tables.length && best.worst >= 2 * TIER; ++t) {
      const table = tables[t];
      for (const i of later[t]) {
        if (best.worst < 2 * TIER) break;
        if (2 * TIER + table.least[i] >= best.worst) continue;
        const found = matchOf(q, table.keys[i], table.names[i], table.bases[i]);
        if (found) offer(best, t, table, i, found.tier, found.sub, pathCosts);
      }
    }
    return matched;
  }

  // The rows best holds, with the letters of each name that q matched.
  function rowsOf(q, tables, best) {
    return best.rows.map(({ table: t, name: i, entry: e }) => {
      const table = tables[t];
      return {
        kind: table.kinds[table.kind[e]],
        name: table.names[i],
        path: table.path[e],
        line: table.line[e],
        marks: marksOf(q, table.keys[i], table.names[i], table.bases[i]),
      };
    });
  }

  // The best MAX_ROWS entries for query over the tables, and what rankInto says the query
  // matched in each; others marks the paths of other platforms' code, as n0 does.
  function rankNames(query, tables, paths, within, others) {
    const q = lower(query.trim());
    if (q === "") return { rows: [], matched: [] };
    const best = { rows: [], worst: Infinity };
    const matched = rankInto(q, tables, costsOf(paths, others), within ?? [], best, 0);
    return { rows: rowsOf(q, tables, best), matched };
  }

  // The 64-bit FNV-1a hash of text's UTF-8, in hex: what names a file's line lists.
  function pathHash(text) {
    let hash = 0xcbf29ce484222325n;
    for (const byte of new TextEncoder().encode(text)) {
      hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
    }
    return hash.toString(16).padStart(16, "0");
  }

  function wordHash(word) {
    let hash = 0x811c9dc5;
    for (let i = 0; i < word.length; ++i) hash = Math.imul(hash ^ word.charCodeAt(i), 0x01000193) >>> 0;
    return hash;
  }

  // Every path segment percent-encoded but letters, digits and - . _ ~, as the pages' own
  // links are.
  function hrefOfPath(path) {
    return path.split("/").map((s) => encodeURIComponent(s).replace(/[!'()*]/g,
      (c) => "%" + c.charCodeAt(0).toString(16).toUpperCase())).join("/");
  }

  function parseShard(data) {
    const words = data.words === "" ? [] : data.words.slice(0, -1).split("\n");
    const byWord = new Map();
    const cursor = { text: data.files, at: 0 };
    const valuesBefore = new Map();  // per file: line numbers of earlier words of the shard
    for (const word of words) {
      const count = readNumber(cursor) + 1;
      const files = new Int32Array(count);
      const counts = new Int32Array(count);
      const skips = new Int32Array(count);
      let previous = -1;
      for (let k = 0; k < count; ++k) {
        previous += readNumber(cursor) + 1;
        files[k] = previous;
        counts[k] = readNumber(cursor) + 1;
        skips[k] = valuesBefore.get(previous) ?? 0;
        valuesBefore.set(previous, skips[k] + counts[k]);
      }
      byWord.set(word, { files, counts, skips });
    }
    return byWord;
  }

  // The groups of one part of a file's line lists, by shard.
  function parseLineGroups(text, firstShard) {
    const groups = new Map();
    const cursor = { text, at: 0 };
    let shard = firstShard - 1;
    while (cursor.at < text.length) {
      shard += readNumber(cursor) + 1;
      const end = text.indexOf(" ", cursor.at);
      groups.set(shard, [cursor.at, end]);
      cursor.at = end + 1;
    }
    return { text, groups };
  }

  // Everything loaded so far, and how parts are loaded.
  function makeSearch(loadPart) {
    const state = {
      first: null, tables: [], pathCosts: null, matched: [], shards: new Map(), lineParts: new Map(),
      namesDone: null, last: null,
    };
    const search = {};

    // Loads the names: part 0 and, at once beside it, the parts the script was written to
    // expect (n0 says how many there are; any it names beyond those follow it).
    function start() {
      if (state.namesDone) return state.namesDone;
      const early = [];
      for (let k = 1; k <= NAMES_PARTS; ++k) {
        early[k] = loadPart(`n${k}`, `n${k}.js`);
        early[k].catch(() => {});
      }
      state.firstDone = loadPart("n0", "n0.js").then((first) => {
        state.first = first;
        state.pathCosts = costsOf(first.paths, first.others);
        state.tables = [tableOfPaths(first.paths), tableOfPart(first)];
        for (const table of state.tables) table.least = leastScores(table, state.pathCosts);
        search.onProgress?.();
        return first;
      });
      state.namesDone = state.firstDone.then((first) => {
        const rest = [];
        for (let k = 1; k <= first.parts; ++k) {
          rest.push((early[k] ?? loadPart(`n${k}`, `n${k}.js`)).then((data) => {
            const table = tableOfPart(data);
            table.least = leastScores(table, state.pathCosts);
            state.tables.push(table);
            search.onProgress?.();
          }));
        }
        return Promise.all(rest).then(() => {
          search.complete = true;
          search.onProgress?.();
        });
      });
      return state.namesDone;
    }

    function pathOf(id) { return state.first.paths[id]; }

    function pageOf(id) {
      const exception = state.first.pages[id];
      return exception ? exception[0] : hrefOfPath(pathOf(id)) + ".html";
    }

    function hashOf(id) {
      const exception = state.first.pages[id];
      return exception ? exception[1] : pathHash(pathOf(id));
    }

    // The ranked names for query over what has loaded. A table looks only at the names the
    // last query it was ranked for matched, when this query extends that one; when only new
    // tables have loaded since the same query was ranked, only they are ranked.
    function names(query) {
      if (!state.first) return [];
      const q = lower(query.trim());
      if (q === "") return [];
      const tables = state.tables;
      const again = state.last?.query === q ? state.last : null;
      const best = again ? { rows: [...again.best.rows], worst: again.best.worst } : { rows: [], worst: Infinity };
      const from = again ? again.count : 0;
      const within = tables.map((_, t) => {
        const last = state.matched[t];
        return last && q.startsWith(last.query) ? last.held : null;
      });
      const matched = rankInto(q, tables, state.pathCosts, within, best, from);
      for (let t = from; t < tables.length; ++t) state.matched[t] = { query: q, held: matched[t] };
      state.last = { query: q, best, count: tables.length };
      return rowsOf(q, tables, best).map((row) => ({
        ...row,
        pathText: pathOf(row.path),
        href: pageOf(row.path) + (row.line > 0 ? `#L${row.line}` : ""),
      }));
    }

    function shardOf(word) {
      const s = wordHash(word) & (state.first.shards - 1);
      if (!state.shards.has(s)) state.shards.set(s, loadPart(`w${s}`, `w/${s}.js`).then(parseShard));
      return state.shards.get(s);
    }

    // The files that hold every word, most lines first: {path, pathText, href, count},
    // count being the fewest lines any one word has there.
    async function filesWith(words) {
      start().catch(() => {});
      await state.firstDone.catch(() => {});
      if (!state.first) return [];
      const lists = await Promise.all(words.map(async (w) => (await shardOf(w)).get(w)));
      if (lists.some((l) => !l)) return [];
      let common = new Map();
      lists[0].files.forEach((f, k) => common.set(f, lists[0].counts[k]));
      for (const list of lists.slice(1)) {
        const next = new Map();
        list.files.forEach((f, k) => { if (common.has(f)) next.set(f, Math.min(common.get(f), list.counts[k])); });
        common = next;
      }
      const files = [...common].map(([path, count]) => ({ path, count, pathText: pathOf(path), href: pageOf(path) }));
      files.sort((a, b) => b.count - a.count || a.pathText.length - b.pathText.length ||
        (a.pathText < b.pathText ? -1 : 1));
      return files;
    }

    function linePart(id, shard) {
      const splits = DIGIT[state.first.splits.charCodeAt(id)];
      const perPart = state.first.shards >> splits;
      const j = Math.floor(shard / perPart);
      const hash = hashOf(id);
      const name = `l${hash}-${j}`;
      if (!state.lineParts.has(name)) {
        state.lineParts.set(name, loadPart(name, `l/${hash.slice(0, 2)}/${hash}-${j}.js`)
          .then((text) => parseLineGroups(text, j * perPart)));
      }
      return state.lineParts.get(name);
    }

    async function linesOfWord(id, word) {
      const shardIndex = wordHash(word) & (state.first.shards - 1);
      const list = (await shardOf(word)).get(word);
      const k = list ? list.files.indexOf(id) : -1;
      if (k < 0) return [];
      const part = await linePart(id, shardIndex);
      const group = part.groups.get(shardIndex);
      const values = new Array(list.skips[k] + list.counts[k]);
      readNumbers(part.text, group[0], values.length, values);
      // Each list counts its lines from 0; the lists of the shard's earlier words come first.
      const lines = [];
      let previous = 0;
      for (let v = list.skips[k]; v < values.length; ++v) {
        previous += values[v] + 1;
        lines.push(previous);
      }
      return lines;
    }

    // The lines of file id that hold every word, ascending.
    async function linesWith(id, words) {
      const lists = await Promise.all(words.map((w) => linesOfWord(id, w)));
      return lists.reduce((a, b) => { const s = new Set(b); return a.filter((n) => s.has(n)); });
    }

    Object.assign(search, { start, names, filesWith, linesWith, pageOf, pathOf });
    return search;
  }

  // What lowerWords is for a query of whole words, or null.
  function wordsOf(query) {
    const q = query.trim();
    if (!/^[A-Za-z0-9_]+(\s+[A-Za-z0-9_]+)*$/.test(q)) return null;
    return [...new Set(lower(q).split(/\s+/))];
  }

  const parts = new Map();
  const api = global.CodeglowSearch || {};
  global.CodeglowSearch = api;
  // Each data file calls this with its name and its data.
  api.part = (name, data) => {
    const waiting = parts.get(name);
    if (waiting) waiting.resolve(data);
    else parts.set(name, { data });
  };
  api.core = { lower, startsWord, wordStartMatch, matchOf, rankNames, tableOfEntries, tableOfPaths, parseShard,
    tableOfPart, makeSearch, wordsOf, wordHash, pathHash, hrefOfPath, kindRank };
  // Loads a data file, which calls api.part, through run(file) (a script element here).
  api.loader = (run) => (name, file) => {
    const known = parts.get(name);
    if (known?.promise) return known.promise;
    if (known) return Promise.resolve(known.data);
    let resolve;
    let reject;
    const promise = new Promise((yes, no) => { resolve = yes; reject = no; });
    parts.set(name, { promise, resolve });
    Promise.resolve(run(file)).then(() => {
      if (parts.get(name).resolve === resolve) reject(new Error(`codeglow-search: ${file} held no data`));
    }, () => reject(new Error(`codeglow-search: cannot load ${file}`)));
    return promise.then((data) => { parts.set(name, { data }); return data; });
  };

  if (typeof document === "undefined") return;

  const me = document.currentScript;
  const top = new URL(".", me ? me.src : location.href).href;
  const dataTop = top + "codeglow-search/";

  function runScript(file) {
    return new Promise((done, failed) => {
      const script = document.createElement("script");
      script.src = dataTop + file;
      script.charset = "utf-8";
      script.onload = () => { script.remove(); done(); };
      script.onerror = () => { script.remove(); failed(); };
      document.head.appendChild(script);
    });
  }

  const STYLE = `
.cg-search { position: relative; float: right; margin: 0 0 0.25rem 1rem; }
.cg-search input { width: 24rem; max-width: 70vw; box-sizing: border-box; font: inherit; font-size: 0.95rem;
  padding: 0.25rem 0.5rem; border: 1px solid var(--rule); border-radius: 4px; background: var(--page);
  color: var(--text); }
.cg-results { position: absolute; right: 0; top: calc(100% + 2px); z-index: 10; width: 46rem; max-width: 94vw;
  max-height: 75vh; overflow-y: auto; background: var(--page); border: 1px solid var(--rule);
  box-shadow: 0 4px 18px rgba(0, 0, 0, 0.25); font-size: 0.88rem; }
.cg-results[hidden] { display: none; }
.cg-row { display: flex; gap: 0.6rem; padding: 0.15rem 0.6rem; color: var(--text); text-decoration: none; }
.cg-row:hover, .cg-row.cg-active { background: var(--target); }
.cg-kind { flex: none; width: 5.5rem; color: var(--muted); }
.cg-name { flex: none; max-width: 60%; overflow-wrap: anywhere;
  font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; }
.cg-name mark { background: none; color: var(--link); font-weight: bold; }
.cg-where { margin-left: auto; color: var(--muted); overflow-wrap: anywhere; text-align: right; }
.cg-head { padding: 0.3rem 0.6rem; color: var(--muted); border-top: 1px solid var(--rule); }
.cg-file .cg-lines { padding: 0 0.6rem 0.3rem 6.1rem; overflow-wrap: anywhere; }
.cg-lines a { margin-right: 0.45rem; }
.cg-results button { margin: 0.2rem 0.6rem 0.4rem; font: inherit; }
`;

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  function markedName(name, marks) {
    const span = element("span", "cg-name");
    const marked = new Set(marks);
    let run = "";
    let inMark = false;
    const flush = () => {
      if (run === "") return;
      span.appendChild(inMark ? element("mark", null, run) : document.createTextNode(run));
      run = "";
    };
    for (let i = 0; i < name.length; ++i) {
      if (marked.has(i) !== inMark) { flush(); inMark = !inMark; }
      run += name[i];
    }
    flush();
    return span;
  }

  function setUp() {
    const header = document.querySelector("header");
    if (!header) return;
    const style = element("style");
    style.textContent = STYLE;
    document.head.appendChild(style);
    const box = element("div", "cg-search");
    box.setAttribute("role", "search");
    const input = element("input");
    input.type = "search";
    input.placeholder = "Find files, units, names, words ( / )";
    input.setAttribute("aria-label", "Find files, units, names and words");
    input.autocomplete = "off";
    input.spellcheck = false;
    const results = element("div", "cg-results");
    results.hidden = true;
    results.id = "cg-results";
    input.setAttribute("aria-controls", results.id);
    box.append(input, results);
    header.insertBefore(box, header.firstChild);

    const search = makeSearch(api.loader(runScript));
    let active = -1;
    let generation = 0;
    let wordTimer = 0;
    let wordSection = null;
    let wordQuery = "";

    function rows() { return [...results.querySelectorAll("a.cg-row")]; }

    function setActive(index) {
      const all = rows();
      all.forEach((row) => row.classList.remove("cg-active"));
      active = all.length === 0 ? -1 : Math.max(0, Math.min(index, all.length - 1));
      if (active >= 0) {
        all[active].classList.add("cg-active");
        all[active].scrollIntoView({ block: "nearest" });
      }
    }

    function nameRow(row) {
      const link = element("a", "cg-row");
      link.href = top + row.href;
      link.append(element("span", "cg-kind", row.kind),
        markedName(row.kind === "file" ? row.pathText : row.name, row.marks),
        element("span", "cg-where", row.kind === "file" ? "" : row.pathText + (row.line > 0 ? `:${row.line}` : "")));
      return link;
    }

    function showNames() {
      const query = input.value;
      const found = search.names(query);
      const list = element("div", "cg-names");
      for (const row of found) list.appendChild(nameRow(row));
      if (found.length === 0 && query.trim() !== "") {
        list.appendChild(element("div", "cg-head", search.loading ? "Loading…" : "No file or name matches"));
      }
      const old = results.querySelector(".cg-names");
      if (old) old.replaceWith(list); else results.prepend(list);
      results.hidden = query.trim() === "";
      setActive(0);
      api.box.shown = { query, complete: search.complete === true, rows: found.length };
    }

    function lineLinks(file, lines, from, holder) {
      for (let i = from; i < lines.length && i < from + LINES_SHOWN; ++i) {
        const link = element("a", null, String(lines[i]));
        link.href = `${top}${file.href}#L${lines[i]}`;
        holder.appendChild(link);
      }
      if (lines.length > from + LINES_SHOWN) {
        const more = element("button", null, `${lines.length - from - LINES_SHOWN} more lines`);
        more.type = "button";
        more.onclick = () => { more.remove(); lineLinks(file, lines, from + LINES_SHOWN, holder); };
        holder.appendChild(more);
      }
    }

    // A page of files: FILES_PER_PAGE at most, and no more once they hold LINES_PER_PAGE
    // lines, so that a word on very many lines loads little before it shows.
    function pageEnd(files, from) {
      let end = from;
      let lines = 0;
      while (end < files.length && end - from < FILES_PER_PAGE && (end === from || lines < LINES_PER_PAGE)) {
        lines += files[end++].count;
      }
      return end;
    }

    async function showFiles(words, files, from, section, mine) {
      delete section.dataset.ready;
      const end = pageEnd(files, from);
      const page = files.slice(from, end);
      const lines = await Promise.all(page.map((f) => search.linesWith(f.path, words)));
      if (mine !== generation) return;
      page.forEach((file, k) => {
        if (lines[k].length === 0) return;
        const block = element("div", "cg-file");
        const link = element("a", "cg-row");
        link.href = `${top}${file.href}#L${lines[k][0]}`;
        link.append(element("span", "cg-kind", "lines"), element("span", "cg-name", file.pathText),
          element("span", "cg-where", lines[k].length === 1 ? "1 line" : `${lines[k].length} lines`));
        const holder = element("div", "cg-lines");
        lineLinks(file, lines[k], 0, holder);
        block.append(link, holder);
        section.appendChild(block);
      });
      if (end < files.length) {
        const more = element("button", "cg-more-files", `More files (${files.length - end} left)`);
        more.type = "button";
        more.onclick = () => { more.remove(); showFiles(words, files, end, section, generation); };
        section.appendChild(more);
      }
      section.dataset.ready = "";
    }

    async function showWords() {
      const words = wordsOf(input.value);
      const key = words ? words.join(" ") : "";
      if (key === wordQuery) return;
      wordQuery = key;
      const mine = ++generation;
      wordSection?.remove();
      wordSection = null;
      if (!words) return;
      const files = await search.filesWith(words);
      if (mine !== generation) return;
      const section = element("div", "cg-words");
      section.dataset.query = key;
      const label = words.length === 1 ? `“${words[0]}”` : words.map((w) => `“${w}”`).join(" and ");
      section.appendChild(element("div", "cg-head", files.length === 0 ? `No line holds ${label}`
        : `Lines with ${label}: ${files.length} ${files.length === 1 ? "file" : "files"}`));
      wordSection = section;
      results.appendChild(section);
      await showFiles(words, files, 0, section, mine);
      search.onWords?.(words);
    }

    api.box = { input, results, search };
    // Rows are shown again as names parts load, once a frame at most, and at once when the
    // last one has.
    let drawing = false;
    const showing = () => !results.hidden || input.value.trim() !== "";
    search.onProgress = () => {
      search.loading = false;
      if (search.complete) {
        if (showing()) showNames();
      } else if (!drawing) {
        drawing = true;
        requestAnimationFrame(() => {
          drawing = false;
          if (showing()) showNames();
        });
      }
    };
    function begin() {
      if (search.loading === undefined) {
        search.loading = true;
        search.start().catch(() => { search.loading = false; });
      }
    }
    input.addEventListener("focus", begin);
    input.addEventListener("input", () => {
      begin();
      // The pause before the words are looked up runs while the names are ranked.
      clearTimeout(wordTimer);
      wordTimer = setTimeout(showWords, WORD_PAUSE);
      showNames();
    });
    input.addEventListener("keydown", (event) => {
      if (event.key === "ArrowDown" || event.key === "ArrowUp") {
        event.preventDefault();
        setActive(active + (event.key === "ArrowDown" ? 1 : -1));
      } else if (event.key === "Enter") {
        const row = rows()[Math.max(active, 0)];
        if (!row) return;
        event.preventDefault();
        if (event.ctrlKey || event.metaKey) window.open(row.href, "_blank", "noopener");
        else location.href = row.href;
      } else if (event.key === "Escape") {
        event.preventDefault();
        results.hidden = true;
        input.blur();
      }
    });
    document.addEventListener("keydown", (event) => {
      if ((event.key !== "/" && event.key !== "t") || event.ctrlKey || event.metaKey || event.altKey) return;
      const target = event.target;
      if (target instanceof HTMLElement && (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName))) return;
      event.preventDefault();
      input.focus();
      input.select();
    });
    document.addEventListener("click", (event) => {
      if (!box.contains(event.target)) results.hidden = true;
    });
    input.addEventListener("click", () => { if (input.value.trim() !== "") results.hidden = false; });
  }

  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", setUp);
  else setUp();
})(typeof globalThis !== "undefined" ? globalThis : this);
)js";

}  // namespace codeglow::site
