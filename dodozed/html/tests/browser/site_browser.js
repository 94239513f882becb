// The exported site in headless Chromium, the way a visitor uses it: search by keyboard, links
// into the frameset (index.html#<page>) with the address bar following and Back, hostile
// addresses, the site inside another page's frame, a diagram page opened on its own, the
// splitter and crafted messages, the tree's arrow keys and legend, the narrow layout of a
// phone beside a desktop window, long dictionary pages opened at an anchor, and axe-core's
// accessibility check. One browser serves every case.
//
// Usage: node site_browser.js SITES_DIR
//   SITES_DIR holds sample/ (the sample model's site), ranked/ (the same site with a search
//   index of names made for the ranking) and generated/ (a model of a few thousand names).
// Screenshots go to SITES_DIR/shots/. The modules come from TALVO_WEBCHECK (the node_modules
// folder that scripts/setup.sh fills); the browser is TALVO_CHROMIUM or /usr/bin/chromium.
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");

const modules = process.env.TALVO_WEBCHECK || "/opt/talvo/webcheck/node_modules";
const puppeteer = require(path.join(modules, "puppeteer-core"));
const axeSource = fs.readFileSync(path.join(modules, "axe-core", "axe.min.js"), "utf8");

const sites = path.resolve(process.argv[2] || ".");
const shots = path.join(sites, "shots");
fs.mkdirSync(shots, {recursive: true});
const url = (site, page) => "file://" + path.join(sites, site, page).split(path.sep).map(encodeURIComponent).join("/");

let failures = 0, passes = 0;
function check(ok, what, detail) {
  if (ok) {
    passes++;
    console.log("ok   " + what);
  } else {
    failures++;
    console.log("FAIL " + what + (detail !== undefined ? ": " + JSON.stringify(detail) : ""));
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, fn, ms = 5000) {
  const end = Date.now() + ms;
  let last;
  for (;;) {
    try {
      last = await fn();
      if (last) return last;
    } catch (e) {
      last = String(e);
    }
    if (Date.now() > end) return false;
    await sleep(50);
  }
}

// A frame of the frameset by its name (Firefox's driver gives no names: its element's then).
async function frame(page, name) {
  const byName = page.frames().find((f) => f.name() === name);
  if (byName) return byName;
  for (const f of page.frames()) {
    if (f === page.mainFrame()) continue;
    try {
      const el = await f.frameElement();
      if (el && (await el.evaluate((e) => e.name)) === name) return f;
    } catch (e) { /* a frame that went away */ }
  }
  return undefined;
}
async function frameFile(page, name) {
  const f = await frame(page, name);
  return f ? decodeURIComponent(f.url().replace(/^.*\/([^/]+\/[^/]+)$/, "$1")) : "";
}
async function mainShows(page, file) {
  return until("main frame shows " + file, async () => (await frameFile(page, "mainFrame")).startsWith(file));
}
function hashOf(page) {
  return decodeURIComponent(page.url().replace(/^[^#]*#?/, ""));
}

// A key, with a modifier before a "+" ("Alt+ArrowLeft").
async function press(page, key) {
  const [mod, k] = key.includes("+") ? key.split("+") : [null, key];
  if (mod) await page.keyboard.down(mod);
  await page.keyboard.press(k);
  if (mod) await page.keyboard.up(mod);
}

async function openSite(browser, site, hash, viewport) {
  const page = await browser.newPage();
  await page.setViewport(viewport || {width: 1280, height: 900});
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  page.errors = errors;
  await page.goto(url(site, "index.html") + (hash ? "#" + hash : ""), {waitUntil: "load"});
  return page;
}

// The current element of the search box's list and the box's focus, read in the menu frame.
async function searchState(page) {
  return (await frame(page, "menuFrame")).evaluate(() => ({
    focused: document.hasFocus() && document.activeElement && document.activeElement.id === "search",
    open: !document.getElementById("hitbox").hidden,
    hits: Array.from(document.querySelectorAll("#hits .hit")).map((li) => li.querySelector(".hittext").textContent),
    kinds: Array.from(document.querySelectorAll("#hits .hit .hitkind")).map((s) => s.textContent),
    active: (document.querySelector('#hits [aria-selected="true"] .hittext') || {}).textContent || null,
    // the hit that the box names as its current one is in the list
    descendantListed: ((id) => id === null || !!document.getElementById(id))(document.getElementById("search").getAttribute("aria-activedescendant")),
    note: document.getElementById("hitnote").textContent,
  }));
}

async function typeSearch(page, text) {
  await page.keyboard.type(text);
  const s = await until("hits for " + text, async () => {
    const s = await searchState(page);
    return s.open && !/Reading/.test(s.note) ? s : false;
  });
  // The frameset gives the menu bar the height of its list.
  if (s && (await frame(page, "menuFrame")).parentFrame()) {
    await until("menu height", async () => {
      const need = await (await frame(page, "menuFrame")).evaluate(() => Math.ceil(document.body.getBoundingClientRect().height));
      const has = await page.evaluate(() => document.getElementsByName("menuFrame")[0].getBoundingClientRect().height);
      return has >= Math.min(need, 0.75 * (await page.evaluate(() => innerHeight))) - 1;
    });
  }
  return s;
}

async function deepLinksAndHistory(browser) {
  // A link to a task details page, two levels down: the page, the tree on it, the address.
  const page = await openSite(browser, "sample", "dgrs/100120.html");
  check(await mainShows(page, "dgrs/100120.html"), "index.html#dgrs/100120.html opens that page", await frameFile(page, "mainFrame"));
  const tree = await frame(page, "treeFrame");
  const marked = await until("tree marks the page", () =>
    tree.evaluate(() => {
      const row = document.querySelector(".tree-row.tree-current");
      if (!row) return false;
      const r = row.getBoundingClientRect();
      return {href: row.querySelector("a").getAttribute("href"), shown: r.height > 0 && r.top >= 0 && r.bottom <= innerHeight};
    }));
  check(marked && /100120\.html$/.test(marked.href) && marked.shown, "the tree marks and shows the linked page", marked);
  check(hashOf(page) === "dgrs/100120.html", "the address keeps the page", page.url());

  // Through the tree: the address follows the main frame.
  await tree.click('a[href$="100130.html"]');
  check(await mainShows(page, "dgrs/100130.html"), "a tree link opens in the main frame");
  check(await until("address follows", async () => hashOf(page) === "dgrs/100130.html"), "the address follows a tree link", page.url());
  const title = await page.title();
  const pageTitle = await (await frame(page, "mainFrame")).title();
  check(title.endsWith(" - " + pageTitle), "the window title names the page", {title, pageTitle});

  // A cross-reference inside the main frame: a dictionary anchor.
  await (await frame(page, "mainFrame")).evaluate(() => {
    const a = document.querySelector('a[href*="dict.html#"]');
    a.click();
  });
  check(await until("dict", async () => /^etc\/dict\.html#/.test(hashOf(page))), "the address follows a link inside the page", page.url());
  const dictHash = hashOf(page);

  // Back and Forward walk through what was shown.
  await page.goBack();
  check(await mainShows(page, "dgrs/100130.html"), "Back shows the page before", await frameFile(page, "mainFrame"));
  check(await until("hash back", async () => hashOf(page) === "dgrs/100130.html"), "Back puts its address back", page.url());
  await page.goBack();
  check(await mainShows(page, "dgrs/100120.html"), "Back again shows the linked page", await frameFile(page, "mainFrame"));
  check(await until("hash back 2", async () => hashOf(page) === "dgrs/100120.html"), "and its address", page.url());
  await page.goForward();
  check(await mainShows(page, "dgrs/100130.html"), "Forward shows it again", await frameFile(page, "mainFrame"));

  // An address changed by hand.
  await page.evaluate(() => { location.hash = "#etc/diagramlist.html"; });
  check(await mainShows(page, "etc/diagramlist.html"), "a hash typed into the address opens that page", await frameFile(page, "mainFrame"));
  check(dictHash.length > 0, "visited " + dictHash);
  check(page.errors.length === 0, "no script error in the frameset", page.errors);
  await page.close();

  // Addresses that lead out of the site, or to scripts, open nothing.
  const start = fs.readFileSync(path.join(sites, "sample", "index.html"), "latin1").match(/name="mainFrame" src="([^"]*)"/)[1];
  // The frameset itself in another spelling would open in its own main frame, and from its
  // address the next one, without end.
  for (const bad of ["javascript:document.title='x'", "../../../etc/passwd", "//example.org/x.html", "index.html", "file:///etc/hostname",
                     "%69ndex.html#%69ndex.html#%69ndex.html", "index%2Ehtml", "dgrs%2F..%2F..%2F..%2Fetc%2Fhostname"]) {
    const p = await openSite(browser, "sample", bad);
    await sleep(300);
    const shown = await frameFile(p, "mainFrame");
    check(shown === start && (await p.title()) !== "x" && p.frames().length === 6, "the address #" + bad + " is not followed",
          {shown, frames: p.frames().length});
    await p.close();
  }
}

// The site inside a frame of another page (a portal that shows it): the address and the menu
// work inside, and the page around it hears nothing of what the visitor sees.
async function embedded(browser) {
  fs.writeFileSync(path.join(sites, "portal.html"),
    '<!DOCTYPE html><html><head><title>Portal</title></head><body><script>window.heard = [];' +
    'addEventListener("message", function (e) { heard.push(JSON.stringify(e.data)); });</script>' +
    '<iframe name="portal" src="sample/index.html#dgrs/100101.html" width="1200" height="800"></iframe></body></html>');
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  await page.goto(url("", "portal.html"), {waitUntil: "load"});
  await mainShows(page, "dgrs/100101.html");
  const site = await frame(page, "portal");
  await (await frame(page, "treeFrame")).click('a[href$="100130.html"]');
  const hash = await until("address", () => site.evaluate(() => location.hash === "#dgrs/100130.html" && location.hash));
  check(hash, "inside another page's frame, the site's address follows its main frame", await site.evaluate(() => location.hash));
  await (await frame(page, "menuFrame")).evaluate(() => document.getElementById("search").focus());
  await page.keyboard.type("order");
  const grown = await until("menu grows", () => site.evaluate(() => document.getElementsByName("menuFrame")[0].getBoundingClientRect().height > 100));
  check(grown, "and the search list gets its room");
  const heard = await page.evaluate(() => window.heard);
  check(heard.length === 0 && errors.length === 0, "the page around the site hears nothing of it", {heard, errors});
  await page.close();
}

async function searchByKeyboard(browser) {
  const page = await openSite(browser, "sample", "dgrs/100101.html");
  await mainShows(page, "dgrs/100101.html");
  // "/" before any frame has the focus, and from inside the main frame, goes to the search box.
  await page.keyboard.press("/");
  check(await until("focus", async () => (await searchState(page)).focused), "\"/\" in a site just opened focuses the search box");
  await (await frame(page, "mainFrame")).click("h1");
  check(!(await searchState(page)).focused, "a click in the page takes the focus away");
  await page.keyboard.press("/");
  const focused = await until("focus", async () => (await searchState(page)).focused);
  check(focused, "\"/\" in the main frame focuses the search box");
  let s = await typeSearch(page, "credit");
  check(s && s.hits.length >= 3, "typing \"credit\" lists hits", s);
  check(s && s.hits[0] === "Credit OK?" && s.active === s.hits[0], "the first hit is a whole word at the start, and is selected", s && s.hits);
  check(s && s.hits.includes("Check credit limit") && s.kinds.includes("TD") && s.kinds.includes("Name"),
        "names and diagrams are found, a diagram with its type", s && s.kinds);
  await page.screenshot({path: path.join(shots, "search-1280.png")});
  await page.keyboard.press("ArrowDown");
  s = await searchState(page);
  check(s.active === s.hits[1], "Down selects the next hit", s.active);
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowUp");
  s = await searchState(page);
  check(s.active === s.hits[s.hits.length - 1], "Up from the first goes round to the last", s.active);
  // Pick the task details diagram and open it with Enter.
  const wanted = s.hits.findIndex((h, i) => h === "Check credit limit" && s.kinds[i] === "TD");
  for (let i = 0; i < wanted + 1; i++) await page.keyboard.press("ArrowDown");
  s = await searchState(page);
  check(s.active === "Check credit limit", "the arrows reach the diagram", s.active);
  await page.keyboard.press("Enter");
  check(await mainShows(page, "dgrs/100120.html"), "Enter opens the diagram in the main frame", await frameFile(page, "mainFrame"));
  check(await until("hash", async () => hashOf(page) === "dgrs/100120.html"), "and the address follows", page.url());
  s = await searchState(page);
  check(!s.open, "the list closes after opening a hit");
  // A type, then Escape.
  await (await frame(page, "menuFrame")).evaluate(() => { const b = document.getElementById("search"); b.value = ""; b.focus(); });
  s = await typeSearch(page, "data store");
  check(s && s.hits[0] === "Data store" && s.kinds[0] === "Type", "an object type is found", s && s.hits);
  await page.keyboard.press("Enter");
  check(await mainShows(page, "etc/dict_t.html#~Data%20store") || (await mainShows(page, "etc/dict_t.html")),
        "a type opens its section of the dictionary by type", await frameFile(page, "mainFrame"));
  await (await frame(page, "menuFrame")).evaluate(() => { const b = document.getElementById("search"); b.value = ""; b.focus(); });
  s = await typeSearch(page, "cr");
  check(s && s.hits.length > 0 && s.descendantListed, "hits for \"cr\", the first one current", s);
  s = await typeSearch(page, "zzqx");
  check(s && s.hits.length === 0 && /Nothing found/.test(s.note), "a query without hits says so", s);
  check(s && s.descendantListed, "and the box names no hit that is gone", s);
  await page.keyboard.press("Escape");
  s = await searchState(page);
  check(!s.open && s.focused, "Escape closes the list and keeps the box");
  check(page.errors.length === 0, "no script error while searching", page.errors);
  await page.close();

  // Ranking, case and accents, on an index of names made for it.
  const r = await openSite(browser, "ranked", "");
  await (await frame(r, "menuFrame")).evaluate(() => document.getElementById("search").focus());
  const cases = [
    ["order", ["Order", "Back order", "Orders archive", "Reorder"]],
    ["MULLER", ["Müller", "Hans Müller", "Müllerei", "Emüller"]],
    ["ecole", ["École"]],
    ["strasse", ["Straße"]],
  ];
  for (const [q, want] of cases) {
    await (await frame(r, "menuFrame")).evaluate(() => { document.getElementById("search").value = ""; });
    const got = await typeSearch(r, q);
    check(got && JSON.stringify(got.hits.slice(0, want.length)) === JSON.stringify(want), "ranking of \"" + q + "\"", got && got.hits);
  }
  await r.close();
}

async function standaloneDiagram(browser) {
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  await page.goto(url("sample", "dgrs/100120.html"), {waitUntil: "load"});
  const href = await page.evaluate(() => {
    const a = document.querySelector(".siteopen a");
    return a && a.textContent === "Open in the site" ? a.getAttribute("href") : null;
  });
  check(href && /\/index\.html#dgrs\/100120\.html$/.test(href), "a diagram page on its own links \"Open in the site\"", href);
  await Promise.all([page.waitForNavigation({waitUntil: "load"}), page.click(".siteopen a")]);
  check(await mainShows(page, "dgrs/100120.html"), "the link opens the site on that page", await frameFile(page, "mainFrame"));
  const inFrame = await (await frame(page, "mainFrame")).evaluate(() => !!document.querySelector(".siteopen"));
  check(!inFrame, "inside the site the page has no such link");
  await page.close();
}

async function splitterAndTree(browser) {
  const page = await openSite(browser, "sample", "dgrs/100101.html");
  await mainShows(page, "dgrs/100101.html");
  const width = () => page.evaluate(() => document.getElementsByName("treeFrame")[0].getBoundingClientRect().width);
  const before = await width();
  const box = await (await page.$('frame[name="splitterFrame"]')).boundingBox();
  const x = box.x + box.width / 2, y = box.y + 200;
  await page.mouse.move(x, y);
  await page.mouse.down();
  for (let i = 1; i <= 5; i++) await page.mouse.move(x + 24 * i, y);
  await page.mouse.up();
  const after = await until("resized", async () => { const w = await width(); return Math.abs(w - (before + 120)) <= 12 ? w : false; });
  check(after, "dragging the splitter resizes the tree frame", {before, after: await width()});
  // The arrow keys on the splitter; Alt with an arrow is the browser's Back or Forward.
  const splitter = await frame(page, "splitterFrame");
  await splitter.focus("body");
  const keyed = [];
  for (const key of ["ArrowLeft", "Alt+ArrowLeft", "ArrowRight"]) {
    await press(page, key);
    await sleep(100);
    keyed.push(Math.round(await width()));
  }
  const w0 = Math.round(await width());
  check(keyed[0] === keyed[2] - 24 && keyed[1] === keyed[0], "the splitter's arrow keys move it, Alt with an arrow does not", {after, keyed});
  // Crafted messages from the page in the main frame do not steer the layout: the splitter
  // and the menu bar do.
  await (await frame(page, "mainFrame")).evaluate(() => {
    for (const m of [{site: "split-start"}, {site: "split", dx: NaN}, {site: "split-step", dx: Infinity}, {site: "split-step", dx: -50},
                     {site: "menu-height", height: 500}, {site: "tree", open: true}]) parent.postMessage(m, "*");
  });
  await sleep(200);
  const rows = () => page.evaluate(() => document.getElementById("siterows").rows);
  const crafted = {width: Math.round(await width()), rows: await rows()};
  check(crafted.width === w0 && /^58,\d\d,\*$/.test(crafted.rows), "messages from the main frame leave the tree and the menu as they are", crafted);

  const tree = await frame(page, "treeFrame");
  const abbr = await tree.evaluate(() => {
    const a = document.querySelector(".tree-label abbr");
    return a ? a.textContent + "=" + a.title : null;
  });
  check(abbr === "BM=Business Model", "a type code in the tree has its long name as tooltip", abbr);
  // The arrow keys, as in a tree view.
  await tree.focus(".tree-root > .tree-row > a");
  const focusedText = () => tree.evaluate(() => document.activeElement.textContent.trim());
  const keys = [
    ["ArrowDown", "BM Nordwind Trading"],
    ["ArrowRight", "BP Order to Cash"],       // unfolded already: to the first child
    ["ArrowRight", "BP Order to Cash"],       // unfolds
    ["ArrowRight", "TD Check credit limit"],  // first child
    ["Alt+ArrowLeft", "TD Check credit limit"],  // the browser's Back, not the tree's
    ["ArrowLeft", "BP Order to Cash"],        // to the parent
    ["ArrowLeft", "BP Order to Cash"],        // folds
    ["ArrowDown", "BP Procure to Pay"],
    ["ArrowUp", "BP Order to Cash"],          // folded: its children are skipped
    ["ArrowUp", "BM Nordwind Trading"],
    ["Home", "Nordwind Trading"],
  ];
  const seen = [];
  for (const [key] of keys) {
    await press(page, key);
    seen.push(await focusedText());
  }
  const want = keys.map((k) => k[1].replace(/ /g, "\u00a0"));
  const norm = (t) => t.replace(/\s/g, " ");
  check(JSON.stringify(seen.map(norm)) === JSON.stringify(want.map(norm)), "arrow keys move and fold in the tree", seen);
  await page.keyboard.press("End");
  const last = await focusedText();
  check(/Sales glossary/.test(last.replace(/\u00a0/g, " ")), "End goes to the last node shown", last);
  check(page.errors.length === 0, "no script error in the tree or the splitter", page.errors);
  await page.close();
}

async function layouts(browser) {
  for (const vp of [{width: 1280, height: 900, name: "1280"},
                    {width: 390, height: 844, name: "390", isMobile: true, hasTouch: true, deviceScaleFactor: 2}]) {
    const narrow = vp.width < 700;
    const page = await openSite(browser, "sample", "dgrs/100101.html", vp);
    await mainShows(page, "dgrs/100101.html");
    await sleep(300);
    const rect = (name) => page.evaluate((n) => {
      const r = document.getElementsByName(n)[0].getBoundingClientRect();
      return {x: r.x, y: r.y, w: r.width, h: r.height};
    }, name);
    const tree = await rect("treeFrame"), main = await rect("mainFrame"), menu = await rect("menuFrame");
    if (narrow) check(tree.w === 0 && main.w >= vp.width - 1, vp.name + ": the tree folds away, the page takes the width", {tree, main});
    else check(tree.w >= 300 && main.w > 800, vp.name + ": tree and page side by side", {tree, main});
    // Every menu entry is whole inside the menu frame.
    const cut = await (await frame(page, "menuFrame")).evaluate(() => {
      const out = [];
      for (const a of document.querySelectorAll("nav a, nav button:not([hidden]), nav input")) {
        const s = getComputedStyle(a);
        if (s.display === "none") continue;
        const r = a.getBoundingClientRect();
        if (r.left < 0 || r.right > innerWidth + 0.5 || r.top < 0 || r.bottom > innerHeight + 0.5) out.push(a.textContent || a.id);
      }
      return out;
    });
    check(cut.length === 0, vp.name + ": no menu entry is cut off", {cut, menu});
    const viewport = await page.evaluate(() => !!document.querySelector('meta[name="viewport"]'));
    check(viewport, vp.name + ": the frameset has a viewport meta");
    const pic = await (await frame(page, "mainFrame")).evaluate(() => {
      const img = document.images.bilde;
      return {w: img.getBoundingClientRect().width, page: document.documentElement.clientWidth, natural: img.naturalWidth};
    });
    if (narrow) check(pic.w <= pic.page && pic.natural > pic.page, vp.name + ": the diagram fits the width", pic);
    await page.screenshot({path: path.join(shots, "site-" + vp.name + ".png")});
    if (narrow) {
      const button = await (await frame(page, "menuFrame")).$("#treebutton");
      check(button && (await button.boundingBox()) !== null, vp.name + ": a tree button shows");
      await (process.env.TALVO_FIREFOX ? button.click() : button.tap());  // Firefox's driver has no touch
      const open = await until("tree opens", async () => { const t = await rect("treeFrame"); return t.w >= vp.width - 1 ? t : false; });
      check(open, vp.name + ": the tree button shows the tree", await rect("treeFrame"));
      await page.screenshot({path: path.join(shots, "site-" + vp.name + "-tree.png")});
      await (await frame(page, "treeFrame")).evaluate(() => document.querySelector('a[href$="100130.html"]').click());
      check(await mainShows(page, "dgrs/100130.html"), vp.name + ": a tree link opens the page");
      const folded = await until("tree folds", async () => (await rect("treeFrame")).w === 0);
      check(folded, vp.name + ": and the tree folds away again");
      // Names (a list in the tree frame) opens the tree frame too.
      await (await frame(page, "menuFrame")).evaluate(() => document.querySelector('a[href^="dict_n."]').click());
      check(await until("names", async () => (await rect("treeFrame")).w > 0 && await frameFile(page, "treeFrame") === "etc/dict_n.html"),
            vp.name + ": \"Names\" shows its list in place of the page");
      // The search box on a phone.
      await (await frame(page, "menuFrame"))[process.env.TALVO_FIREFOX ? "click" : "tap"]("#search");
      const s = await typeSearch(page, "order");
      check(s && s.hits.length > 0, vp.name + ": the search lists hits", s);
      await page.screenshot({path: path.join(shots, "search-" + vp.name + ".png")});
    }
    check(page.errors.length === 0, vp.name + ": no script error", page.errors);
    await page.close();
  }
}

async function longPages(browser) {
  // A dictionary page of a few thousand names: shown in blocks, opened at an anchor.
  const page = await browser.newPage();
  await page.setViewport({width: 1280, height: 900});
  const name = fs.readFileSync(path.join(sites, "generated", "etc", "searchindex.js"), "latin1")
    .split("\n").filter((l) => /^".*",\r?$/.test(l)).slice(-3)[0].replace(/^"|",\r?$/g, "");
  await page.goto(url("generated", "etc/dict.html") + "#" + encodeURIComponent(name), {waitUntil: "load"});
  const state = await until("shown", () => page.evaluate((n) => {
    if (document.documentElement.className.indexOf("site-loading") >= 0) return false;
    const t = document.getElementsByName(n)[0];
    const r = t && t.parentNode.getBoundingClientRect();
    return {blocks: document.querySelectorAll(".block").length, top: r ? r.top : null, h: innerHeight};
  }, name));
  check(state && state.blocks > 2, "a long dictionary page is laid out in blocks", state);
  check(state && state.top !== null && state.top >= -5 && state.top < state.h, "and opens at its anchor (" + name + ")", state);
  // "Back to top" and the letter links still lead where they did.
  await page.evaluate(() => document.querySelector('a[href="#__TOP"]').click());
  const y = await until("top", () => page.evaluate(() => {
    const r = document.getElementsByName("__TOP")[0].getBoundingClientRect();
    return r.top > -5 && r.top < 60 ? "top" : false;
  }));
  check(y === "top", "\"Back to top\" goes to the top");
  await page.close();
}

// axe-core on the pages our templates and assets make. Violations that come from the lines the
// exporter must write as they are (not from our templates, styles or scripts) are listed
// apart and do not fail the check.
const LITERAL = {
  "html-has-lang": "pages that begin with the fixed line <html><head> (trees, diagram and dictionary pages)",
  "list": "the dictionary pages' fixed lines put <h2> letter and type headings inside <ul>",
  "listitem": "the dictionary pages' fixed lines",
};
async function accessibility(browser) {
  const pages = [
    ["front page", "sample", "starthere.html"],
    ["tree", "sample", "etc/treefull.html"],
    ["diagram page", "sample", "dgrs/100110.html"],
    ["dictionary page", "sample", "etc/dict.html"],
    ["menu bar with search", "sample", "etc/menubar.html"],
    ["frameset", "sample", "index.html"],
  ];
  const literal = [];
  for (const [what, site, file] of pages) {
    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    await page.goto(url(site, file), {waitUntil: "load"});
    await sleep(100);
    await page.addScriptTag({content: axeSource});
    const result = await page.evaluate(() => window.axe.run(document, {resultTypes: ["violations"]}));
    const serious = result.violations.filter((v) => v.impact === "serious" || v.impact === "critical");
    const ours = serious.filter((v) => !LITERAL[v.id]);
    for (const v of serious.filter((v) => LITERAL[v.id])) literal.push(what + ": " + v.id + " (" + v.impact + ", " + v.nodes.length + ") - " + LITERAL[v.id]);
    check(ours.length === 0, "axe-core: no serious or critical violation on the " + what,
          ours.map((v) => ({id: v.id, impact: v.impact, nodes: v.nodes.slice(0, 3).map((n) => n.html)})));
    await page.close();
  }
  console.log("axe-core, from the lines the exporter writes as they are (left as they are):");
  for (const l of literal) console.log("  " + l);
}

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "site-browser-"));
  // TALVO_FIREFOX names a Firefox to drive instead (WebDriver BiDi), a second engine by hand.
  const browser = process.env.TALVO_FIREFOX
    ? await puppeteer.launch({browser: "firefox", executablePath: process.env.TALVO_FIREFOX, headless: true, userDataDir: profile})
    : await puppeteer.launch({
        executablePath: process.env.TALVO_CHROMIUM || "/usr/bin/chromium",
        headless: true,
        userDataDir: profile,
        args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--no-first-run"],
      });
  const only = process.env.TALVO_SITE_CASES ? process.env.TALVO_SITE_CASES.split(",") : null;
  const cases = {deepLinksAndHistory, embedded, searchByKeyboard, standaloneDiagram, splitterAndTree, layouts, longPages, accessibility};
  try {
    for (const [name, fn] of Object.entries(cases)) {
      if (only && !only.includes(name)) continue;
      const t0 = Date.now();
      try {
        await fn(browser);
      } catch (e) {
        check(false, name + " ran to its end", String(e && e.stack || e));
      }
      console.log("-- " + name + ": " + (Date.now() - t0) + " ms");
    }
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
  console.log(passes + " passed, " + failures + " failed");
  process.exit(failures ? 1 : 0);
})();
