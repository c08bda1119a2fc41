/*
 * Makes the browser script behind a listing's hover cards and reference lists, and the tag that
 * loads it. The script holds no data: it works out which data file covers a page, loads that file
 * once through a script element, and reads what the file handed to one of three window callbacks.
 * Pointer and focus events lead to a card; the address's anchor leads to a bar, whose button opens
 * the panel of references. The C++ side fills two numbers into the script, which must agree with
 * how the data files were split.
 */
#include "site/xref_script.h"

#include "site/hover_data.h"
#include "site/site_paths.h"

namespace codeglow::site {

namespace {

// The data it reads is described in hover_data.h and reference_data.h. Every text is set
// as text, never as HTML, so no name or line in the tree can become markup.
constexpr std::string_view kXrefScript =
    R"js(// What a linked name is and where it is used, in a site made by codeglow-site.
(function () {
  "use strict";

  const PARTS = /*hover-parts*/1;
  const FOLDERS = /*hover-folders*/1;
  const MODULES = ["unit", "program", "library", "package"];  // said without "in"
  const OPEN_FILES = 10;  // files of a reference list shown open, their lines loaded at once
  const LINES_AT_ONCE = 1000;  // lines of a file a reference list shows before "more lines"
  const me = document.currentScript;
  const top = new URL(".", me ? me.src : location.href);
  const scripts = new Map();    // data file -> promise that it has run
  const pages = new Map();      // page path -> { unit, notes: Map anchor -> note }
  const refParts = new Map();   // "page|part" -> { paths, entries }
  const lineTexts = new Map();  // page path -> Map line -> text

  window.codeglowNotes = function (part, words, data) {
    for (const page of Object.keys(data)) {
      const entry = data[page];
      const notes = new Map();
      for (let i = 1; i + 3 < entry.length; i += 4) {
        notes.set(entry[i], { kind: words[entry[i + 1]], lines: entry[i + 2], part: entry[i + 3] });
      }
      pages.set(page, { unit: entry[0], notes });
    }
  };
  window.codeglowRefs = function (page, part, paths, entries) {
    refParts.set(`${page}|${part}`, { paths, entries });
  };
  window.codeglowLines = function (page, list) {
    const texts = new Map();
    for (let i = 0, line = 0; i + 1 < list.length; i += 2) texts.set(line += list[i], list[i + 1]);
    lineTexts.set(page, texts);
  };

  // The 64-bit FNV-1a hash of text's UTF-8, as the site names its data files by.
  function hashOf(text) {
    let hash = 0xcbf29ce484222325n;
    for (const byte of new TextEncoder().encode(text)) {
      hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
    }
    return hash;
  }
  function hashedPath(folder, page) {
    const hex = hashOf(page).toString(16).padStart(16, "0");
    return `${folder}/${hex.slice(0, 2)}/${hex}`;
  }

  function run(file) {
    if (!scripts.has(file)) {
      scripts.set(file, new Promise((done) => {
        const script = document.createElement("script");
        script.src = `${top.href}codeglow-xref/${file}`;
        script.charset = "utf-8";
        script.onload = script.onerror = () => { script.remove(); done(); };
        document.head.appendChild(script);
      }));
    }
    return scripts.get(file);
  }

  // The page path (from the site's top) and anchor of url; null for another place.
  function placeOf(url) {
    if (!url.hash.startsWith("#d-") || url.origin !== top.origin ||
        !url.pathname.startsWith(top.pathname)) return null;
    try {
      return { page: decodeURIComponent(url.pathname.slice(top.pathname.length)), anchor: url.hash.slice(1) };
    } catch {
      return null;  // a path whose bytes are not UTF-8: its page path cannot be named
    }
  }
  function hrefOf(page) {
    return top.href + page.split("/").map(encodeURIComponent).join("/");
  }

  // What the site knows of the declaration at place: its note and unit; null if nothing.
  async function declarationAt(place) {
    if (place === null) return null;
    const part = Number(hashOf(place.page) % BigInt(PARTS));
    await run(`h/${part % FOLDERS}/${part}.js`);
    const entry = pages.get(place.page);
    const note = entry && entry.notes.get(place.anchor);
    if (!note) return null;
    return { ...place, ...note, unit: entry.unit, name: place.anchor.slice(2).replace(/~\d+$/, "") };
  }

  // "TStringList.Add, method in Classes".
  function describe(found) {
    if (MODULES.includes(found.kind) || !found.unit) return `${found.name}, ${found.kind}`;
    return `${found.name}, ${found.kind} in ${found.unit}`;
  }

  function element(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined) node.textContent = text;
    return node;
  }

  const style = document.createElement("style");
  style.textContent = `
.cg-note { position: absolute; z-index: 20; max-width: 40rem; padding: 0.15rem 0.5rem;
  background: var(--page); color: var(--text); border: 1px solid var(--rule); border-radius: 3px;
  box-shadow: 0 2px 8px rgba(0, 0, 0, 0.2); font-size: 0.88rem; pointer-events: none; }
.cg-decl { position: fixed; right: 1rem; bottom: 1rem; z-index: 20; display: flex; gap: 0.6rem;
  align-items: center; padding: 0.3rem 0.4rem 0.3rem 0.7rem; background: var(--page);
  color: var(--text); border: 1px solid var(--rule); border-radius: 4px;
  box-shadow: 0 2px 10px rgba(0, 0, 0, 0.25); font-size: 0.9rem; }
.cg-refs { position: fixed; top: 0; right: 0; bottom: 0; z-index: 30; width: 44rem; max-width: 96vw;
  overflow-y: auto; background: var(--page); color: var(--text); border-left: 1px solid var(--rule);
  box-shadow: -4px 0 18px rgba(0, 0, 0, 0.25); font-size: 0.88rem; }
.cg-refs header { position: sticky; top: 0; display: flex; gap: 0.6rem; align-items: center;
  padding: 0.4rem 0.6rem; background: var(--page); border-bottom: 1px solid var(--rule); }
.cg-refs h2 { flex: auto; margin: 0; font-size: 1rem; font-weight: normal; }
.cg-refs details { padding: 0.1rem 0.6rem; border-bottom: 1px solid var(--rule); }
.cg-refs summary { cursor: pointer; overflow-wrap: anywhere; }
.cg-refs ol { list-style: none; margin: 0.2rem 0 0.3rem; padding: 0; }
.cg-refs .cg-more { margin: 0 0 0.4rem 5.1rem; font: inherit; }
.cg-refs li a { display: flex; gap: 0.6rem; color: var(--text); text-decoration: none; }
.cg-refs li a:hover, .cg-refs li a:focus { background: var(--target); }
.cg-refs .cg-line { flex: none; width: 4.5rem; text-align: right; color: var(--link); }
.cg-refs .cg-text { white-space: pre; overflow: hidden; text-overflow: ellipsis;
  font-family: ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace; }
.cg-note[hidden], .cg-decl[hidden], .cg-refs[hidden] { display: none; }
`;
  document.head.appendChild(style);

  // The card beside a linked name: what it is.
  const card = element("div", "cg-note");
  card.id = "cg-note";
  card.setAttribute("role", "tooltip");
  card.hidden = true;
  let shown = null;  // the link the card is for, or is being made for

  function hide() {
    if (shown) shown.removeAttribute("aria-describedby");
    shown = null;
    card.hidden = true;
  }

  async function show(link) {
    if (shown === link) return;
    hide();
    shown = link;
    const found = await declarationAt(placeOf(new URL(link.getAttribute("href"), location.href)));
    if (shown !== link || found === null) return;
    if (!card.isConnected) document.body.appendChild(card);
    card.textContent = describe(found);
    const box = link.getBoundingClientRect();
    card.style.left = `${Math.round(box.left + window.scrollX)}px`;
    card.style.top = `${Math.round(box.bottom + window.scrollY + 3)}px`;
    card.hidden = false;
    link.setAttribute("aria-describedby", card.id);
  }

  function linkAt(node) {
    const link = node instanceof Element ? node.closest("a[href]") : null;
    return link && link.closest("pre.listing") ? link : null;
  }

  // The references of a declaration: the lines that use it across the tree, by file, the
  // files with most first.
  const panel = element("aside", "cg-refs");
  panel.setAttribute("aria-label", "References");
  panel.hidden = true;

  function groupsOf(data, anchor) {
    const flat = (data && data.entries[anchor]) || [];
    const groups = [];
    for (let i = 0; i + 1 < flat.length;) {
      const count = flat[i + 1];
      const lines = [];
      for (let k = 0, line = 0; k < count; ++k) lines.push(line += flat[i + 2 + k]);
      groups.push({ page: data.paths[flat[i]], lines });
      i += 2 + count;
    }
    return groups.sort((a, b) => b.lines.length - a.lines.length || (a.page < b.page ? -1 : 1));
  }

  async function fillTexts(group, lines, texts) {
    await run(`${hashedPath("t", group.page)}.js`);
    const known = lineTexts.get(group.page);
    if (known) lines.forEach((line, i) => { texts[i].textContent = known.get(line) ?? ""; });
  }

  // A file's lines, each a link to it, made when the file is first open, LINES_AT_ONCE at a
  // time (a generated table can use one name on a hundred thousand lines); their texts are
  // loaded as they are made.
  function groupElement(group, open) {
    const details = element("details");
    details.append(element("summary", "", `${group.page} (${group.lines.length})`));
    const list = details.appendChild(element("ol"));
    const more = element("button", "cg-more");
    let made = 0;
    const showMore = () => {
      const lines = group.lines.slice(made, made + LINES_AT_ONCE);
      const texts = [];
      for (const line of lines) {
        const link = element("a");
        link.href = `${hrefOf(group.page)}#L${line}`;
        link.append(element("span", "cg-line", String(line)));
        texts.push(link.appendChild(element("span", "cg-text")));
        list.appendChild(element("li")).append(link);
      }
      made += lines.length;
      fillTexts(group, lines, texts);
      if (made < group.lines.length) {
        more.textContent = `${group.lines.length - made} more lines`;
        details.append(more);
      } else {
        more.remove();
      }
    };
    more.addEventListener("click", showMore);
    details.addEventListener("toggle", () => { if (details.open && made === 0) showMore(); });
    details.open = open;
    if (open) showMore();
    return details;
  }

  async function showReferences(found) {
    await run(`${hashedPath("r", found.page)}-${found.part}.js`);
    const groups = groupsOf(refParts.get(`${found.page}|${found.part}`), found.anchor);
    const lines = groups.reduce((sum, group) => sum + group.lines.length, 0);
    const header = element("header");
    header.append(element("h2", "", `${describe(found)}: used on ${lines} ` +
      `${lines === 1 ? "line" : "lines"} in ${groups.length} ${groups.length === 1 ? "file" : "files"}`));
    const close = header.appendChild(element("button", "", "Close"));
    close.addEventListener("click", () => { panel.hidden = true; });
    panel.replaceChildren(header, ...groups.map((group, i) => groupElement(group, i < OPEN_FILES)));
    if (!panel.isConnected) document.body.appendChild(panel);
    panel.hidden = false;
    close.focus();
  }

  // The bar shown for the declaration the address names: what it is, and its references.
  const bar = element("div", "cg-decl");
  bar.setAttribute("role", "status");
  bar.hidden = true;

  async function usedOf(anchor) {
    let found = await declarationAt(placeOf(new URL(`#${anchor}`, location.href)));
    // A routine's body is used through its heading, where its name links.
    const named = document.getElementById(anchor);
    if (found && found.lines === 0 && named && named.closest("pre.listing")) {
      const other = await declarationAt(placeOf(new URL(named.getAttribute("href"), location.href)));
      if (other && other.lines > 0) found = other;
    }
    return found;
  }

  async function showDeclaration() {
    const anchor = decodeURIComponent(location.hash.slice(1));
    if (!anchor.startsWith("d-") || !document.getElementById(anchor)) {
      bar.hidden = true;
      return;
    }
    const found = await usedOf(anchor);
    if (found === null || decodeURIComponent(location.hash.slice(1)) !== anchor) return;
    const button = element("button", "", found.lines === 0 ? "no uses linked" :
      `references (${found.lines})`);
    button.disabled = found.lines === 0;
    button.addEventListener("click", () => showReferences(found));
    bar.replaceChildren(element("span", "", describe(found)), button);
    if (!bar.isConnected) document.body.appendChild(bar);
    bar.hidden = false;
  }

  document.addEventListener("mouseover", (event) => {
    const link = linkAt(event.target);
    if (link) show(link);
  });
  document.addEventListener("mouseout", (event) => {
    if (shown && linkAt(event.target) === shown && !shown.contains(event.relatedTarget)) hide();
  });
  document.addEventListener("focusin", (event) => {
    const link = linkAt(event.target);
    if (link) show(link);
    else hide();
  });
  document.addEventListener("keydown", (event) => {
    if (event.key !== "Escape") return;
    hide();
    panel.hidden = true;
  });
  window.addEventListener("hashchange", showDeclaration);
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", showDeclaration);
  else showDeclaration();
})();
)js";

}  // namespace

// parts must be the count the hover data was split into: the script takes the 64-bit hash of a
// page path modulo this number to find the page's file, and a different count could send it to a
// file without that page, so no card or bar would appear. It must also be at least 1, as a BigInt
// remainder by 0 throws in the browser. With 600 parts and, say, 256 folders, a hash that leaves
// 300 leads to h/44/300.js, since 300 % 256 is 44.
std::string XrefScriptFor(std::uint32_t parts) {
    std::string script(kXrefScript);
    // Each marker ends with the default 1, so the replacement removes that digit too: with 12
    // parts the script's line becomes const PARTS = 12; while a marker without the 1 would leave
    // 121. The default also keeps the template valid JavaScript as it stands. The marker text here
    // and in the script must match to the byte.
    for (const auto& [marker, value] :
         {std::pair<std::string_view, std::uint32_t>{"/*hover-parts*/1", parts},
          std::pair<std::string_view, std::uint32_t>{"/*hover-folders*/1", kHoverFolders}}) {
        // Searched anew for each marker, since the first replacement changes the script's length
        // and moves what follows. find gives the first match and the script holds each marker
        // once; a second copy of a marker would keep its 1.
        const std::size_t at = script.find(marker);
        // A marker that is not found gives npos, and replace at npos throws std::out_of_range.
        // With the check the script keeps its 1 there; for the part count that means part 0 for
        // each page, as any whole number leaves 0 modulo 1.
        if (at != std::string::npos) {
            // Written as plain decimal digits, which JavaScript reads as a Number. The largest
            // 32-bit value, 4294967295, is far below 2^53, so it stays exact, and BigInt(PARTS)
            // gets the whole number it needs.
            script.replace(at, marker.size(), std::to_string(value));
        }
    }
    // The text relies on a few orders that an edit must keep. A card or bar is filled after an
    // await, so the script checks again that the same link or anchor is still the current one;
    // without that, a slow data file could put up the card of a link the pointer has left. A data
    // file that fails to load settles its promise like one that ran, so the lookup finds nothing
    // and shows nothing instead of waiting forever. The promise is kept by file name, so neither
    // is requested twice.
    return script;
}

// The script takes the directory of its own address as the site's top and builds page links and
// data file addresses from it. One copy at the top therefore serves pages at every depth, and
// depth must match the page's real level, or the browser asks for the script in the wrong folder.
// It has to stay a classic script: document.currentScript is null in a module, and the script
// would then take the page's own folder as the top.
std::string XrefScriptTag(std::size_t depth) {
    // defer runs the script once the page is parsed, so the anchor named in the address can be
    // found and document.body is there to take the card, bar and panel. The name is a string_view,
    // so it is made a std::string before it is joined to the rest.
    return "<script src=\"" + UpToTop(depth) + std::string(kXrefScriptName) +
           "\" charset=\"utf-8\" defer></script>\n";
}

}  // namespace codeglow::site
