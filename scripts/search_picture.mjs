// Shoots the search box with results on a page of a site made by codeglow-site:
//   node scripts/search_picture.mjs SITE PAGE QUERY PICTURE
import path from "node:path";
import { pathToFileURL } from "node:url";

import { launchChromium } from "../tests/browser/browser_support.mjs";

const [site, page, query, picture] = process.argv.slice(2);
const browser = await launchChromium();
const tab = await browser.newPage({ viewport: { width: 1280, height: 760 } });
await tab.goto(pathToFileURL(path.join(path.resolve(site), page)).href);
await tab.keyboard.press("/");
await tab.keyboard.type(query);
await tab.waitForFunction(() => window.CodeglowSearch.box.search.complete === true);
await tab.waitForFunction(() => document.querySelector(".cg-words")?.dataset.ready !== undefined);
await tab.screenshot({ path: picture });
await browser.close();
console.log(`wrote ${picture}`);
