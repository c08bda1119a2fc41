// Shoots a declaration's references on a page of a site made by codeglow-site with
// --identifier-links, the pointer resting on a linked name beside them:
//   node scripts/references_picture.mjs SITE PAGE ANCHOR NAME PICTURE
import path from "node:path";
import { pathToFileURL } from "node:url";

import { launchChromium } from "../tests/browser/browser_support.mjs";

const [site, page, anchor, name, picture] = process.argv.slice(2);
const browser = await launchChromium();
const tab = await browser.newPage({ viewport: { width: 1280, height: 760 } });
await tab.goto(`${pathToFileURL(path.join(path.resolve(site), page)).href}#${anchor}`);
await tab.click(".cg-decl button:not([disabled])");
await tab.waitForSelector(".cg-refs li .cg-text:not(:empty)");
await tab.locator("pre.listing a:not([id])", { hasText: new RegExp(`^${name}$`) }).first().hover();
await tab.waitForSelector(".cg-note:not([hidden])");
await tab.screenshot({ path: picture });
await browser.close();
console.log(`wrote ${picture}`);
