#include "site/xref_script.h"

#include "site/site_paths.h"

namespace codeglow::site {

namespace {

// The data it reads is described in hover_data.h. The card's text is set as text, so no
// name in the tree can become markup.
constexpr std::string_view kXrefScript =
    R"js(// What a linked name is, in a site made by codeglow-site.
(function () {
  "use strict";

  const PARTS = /*hover-parts*/1;
  const MODULES = ["unit", "program", "library", "package"];  // said without "in"
  const me = document.currentScript;
  const top = new URL(".", me ? me.src : location.href);
  const loading = new Map();  // part -> promise of its data
  const pages = new Map();    // page path -> { unit, kinds: Map anchor -> kind word }

  window.codeglowNotes = function (part, words, data) {
    for (const page of Object.keys(data)) {
      const entry = data[page];
      const kinds = new Map();
      for (let i = 1; i + 1 < entry.length; i += 2) kinds.set(entry[i], words[entry[i + 1]]);
      pages.set(page, { unit: entry[0], kinds });
    }
  };

  // The 64-bit FNV-1a hash of text's UTF-8, as the site names its parts by.
  function partOf(text) {
    let hash = 0xcbf29ce484222325n;
    for (const byte of new TextEncoder().encode(text)) {
      hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
    }
    return Number(hash % BigInt(PARTS));
  }

  function load(part) {
    if (!loading.has(part)) {
      loading.set(part, new Promise((done) => {
        const script = document.createElement("script");
        script.src = `${top.href}codeglow-xref/h${part}.js`;
        script.charset = "utf-8";
        script.onload = script.onerror = () => { script.remove(); done(); };
        document.head.appendChild(script);
      }));
    }
    return loading.get(part);
  }

  // The page path (from the site's top) and anchor a link goes to; null for another place.
  function targetOf(link) {
    const url = new URL(link.getAttribute("href"), location.href);
    if (!url.hash.startsWith("#d-") || url.origin !== top.origin ||
        !url.pathname.startsWith(top.pathname)) return null;
    return { page: decodeURIComponent(url.pathname.slice(top.pathname.length)), anchor: url.hash.slice(1) };
  }

  // "TStringList.Add, method in Classes" for the declaration a link goes to; null if unknown.
  async function noteOf(link) {
    const target = targetOf(link);
    if (target === null) return null;
    await load(partOf(target.page));
    const entry = pages.get(target.page);
    const kind = entry && entry.kinds.get(target.anchor);
    if (kind === undefined) return null;
    const name = target.anchor.slice(2).replace(/~\d+$/, "");
    if (MODULES.includes(kind) || !entry.unit) return `${name}, ${kind}`;
    return `${name}, ${kind} in ${entry.unit}`;
  }

  const style = document.createElement("style");
  style.textContent = `
.cg-note { position: absolute; z-index: 20; max-width: 40rem; padding: 0.15rem 0.5rem;
  background: var(--page); color: var(--text); border: 1px solid var(--rule); border-radius: 3px;
  box-shadow: 0 2px 8px rgba(0, 0, 0, 0.2); font-size: 0.88rem; pointer-events: none; }
.cg-note[hidden] { display: none; }
`;
  document.head.appendChild(style);
  const card = document.createElement("div");
  card.className = "cg-note";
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
    const text = await noteOf(link);
    if (shown !== link || text === null) return;
    if (!card.isConnected) document.body.appendChild(card);
    card.textContent = text;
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

  document.addEventListener("mouseover", (event) => {
    const link = linkAt(event.target);
    if (link) show(link);
  });
  document.addEventListener("mouseout", (event) => {
    if (shown && linkAt(event.target) === shown && !shown.contains(event.relatedTarget)) hide();
  });
  document.addEventListener("focusin", (event) => {
    const link = linkAt(event.target);
    if (link) show(link); else hide();
  });
  document.addEventListener("keydown", (event) => { if (event.key === "Escape") hide(); });
})();
)js";

}  // namespace

std::string XrefScriptFor(std::uint32_t parts) {
    constexpr std::string_view kMarker = "/*hover-parts*/1";
    std::string script(kXrefScript);
    const std::size_t at = script.find(kMarker);
    if (at != std::string::npos) {
        script.replace(at, kMarker.size(), std::to_string(parts));
    }
    return script;
}

std::string XrefScriptTag(std::size_t depth) {
    return "<script src=\"" + UpToTop(depth) + std::string(kXrefScriptName) +
           "\" charset=\"utf-8\" defer></script>\n";
}

}  // namespace codeglow::site
