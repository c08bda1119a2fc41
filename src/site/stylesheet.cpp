#include "site/stylesheet.h"

namespace codeglow::site {

// The gutter and the listing share one font and line height, so line N of each stands on
// one row. The space after each keeps a last empty line (and an empty file) one row high in
// both.
const std::string_view kStylesheet = R"(:root {
  color-scheme: light dark;
  --text: #000;
  --page: #fff;
  --muted: #666;
  --rule: #ddd;
  --comment: navy;
  --string: blue;
  --asm: green;
  --link: #0645ad;
  --target: #fff3a0;
}
@media (prefers-color-scheme: dark) {
  :root {
    --text: #ddd;
    --page: #1b1d21;
    --muted: #8a8f98;
    --rule: #33363c;
    --comment: #8ab4f8;
    --string: #79c0ff;
    --asm: #7ee787;
    --link: #8ab4f8;
    --target: #4a4217;
  }
}
body {
  margin: 0;
  color: var(--text);
  background: var(--page);
  font-family: system-ui, sans-serif;
}
a { color: var(--link); }
header, footer, main.index { padding: 0.5rem 1rem; }
header { border-bottom: 1px solid var(--rule); }
footer { border-top: 1px solid var(--rule); color: var(--muted); font-size: 0.8rem; }
nav.path { font-size: 1.1rem; overflow-wrap: anywhere; }
p.info { margin: 0.25rem 0 0; color: var(--muted); font-size: 0.9rem; }
div.content { display: flex; align-items: flex-start; }
main.code {
  flex: 1;
  min-width: 0;
  display: flex;
  align-items: flex-start;
  font: 14px/1.45 ui-monospace, "DejaVu Sans Mono", Menlo, Consolas, monospace;
}
main.code pre { margin: 0; padding-top: 0.5rem; padding-bottom: 0.5rem; font: inherit; }
pre.gutter {
  flex: none;
  padding-left: 1rem;
  padding-right: 0.75rem;
  text-align: right;
  color: var(--muted);
  border-right: 1px solid var(--rule);
  user-select: none;
}
pre.gutter a { color: inherit; text-decoration: none; }
pre.gutter a:hover { text-decoration: underline; }
pre.gutter a:target { background: var(--target); color: var(--text); }
pre.listing { flex: 1; min-width: 0; padding-left: 1rem; overflow-x: auto; tab-size: 8; }
pre.gutter::after, pre.listing::after { content: " "; }
pre.listing a { color: inherit; text-decoration: underline dotted; }
pre.listing a:hover { text-decoration: underline; }
nav.outline {
  flex: none;
  width: 18rem;
  position: sticky;
  top: 0;
  max-height: 100vh;
  overflow-y: auto;
  box-sizing: border-box;
  padding: 0.5rem 1rem;
  border-left: 1px solid var(--rule);
  font-size: 0.85rem;
}
nav.outline h2 { font-size: 0.9rem; margin: 0.5rem 0 0.25rem; }
nav.outline ul { list-style: none; margin: 0; padding: 0; }
nav.outline li { overflow-wrap: anywhere; }
nav.outline .kind, table.units .total, .unused { color: var(--muted); }
details.used-by { margin-top: 0.25rem; font-size: 0.9rem; }
details.used-by ul { max-height: 20rem; overflow-y: auto; margin: 0.25rem 0; }
@media (max-width: 60rem) {
  div.content { flex-direction: column; align-items: stretch; }
  nav.outline {
    order: -1;
    width: auto;
    position: static;
    max-height: 12rem;
    border-left: none;
    border-bottom: 1px solid var(--rule);
  }
}
.k { font-weight: bold; }
.c { color: var(--comment); font-style: italic; }
.s { color: var(--string); }
.a { color: var(--asm); }
table.files { border-collapse: collapse; }
table.files th, table.files td { padding: 0.15rem 0.75rem; text-align: left; }
table.files td.number, table.files th.number { text-align: right; font-variant-numeric: tabular-nums; }
table.files tr:nth-child(even) td { background: color-mix(in srgb, var(--rule) 35%, transparent); }
table.files .failed { color: #c00; }
table.units { width: 100%; }
table.units th[scope="row"] { vertical-align: top; }
table.units .total { font-weight: normal; font-size: 0.85rem; }
table.units td { overflow-wrap: anywhere; }
table.units td.number { white-space: nowrap; width: 1%; }
)";

}  // namespace codeglow::site
