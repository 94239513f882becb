// Times of the exported site of large models in headless Chromium, against their goals:
//   - the dictionary pages "by name" and "by type" opened on their own and from the menu into
//     the tree frame (goal: 3 s), on a model of 20,000 names and 4,000 diagrams;
//   - the search box on the benchmark's model of 100,000 names and 20,000 diagrams: reading
//     the index, and the answer to each query, typed to listed (goal: 100 ms).
// Prints one line per measure with the median of the runs and its ratio to the goal.
//
// Usage: node site_bench.js LARGE_SITE SEARCH_SITE [RUNS]
"use strict";

const fs = require("fs");
const os = require("os");
const path = require("path");
const modules = process.env.TALVO_WEBCHECK || "/opt/talvo/webcheck/node_modules";
const puppeteer = require(path.join(modules, "puppeteer-core"));

const large = path.resolve(process.argv[2]);
const searchSite = path.resolve(process.argv[3]);
const runs = Number(process.argv[4] || 3);
const fileUrl = (p) => "file://" + p.split(path.sep).map(encodeURIComponent).join("/");
const median = (v) => v.slice().sort((a, b) => a - b)[Math.floor(v.length / 2)];
const frame = (page, name) => page.frames().find((f) => f.name() === name);

function report(what, values, goal) {
  const m = median(values);
  console.log(what.padEnd(52) + (m / 1000).toFixed(3).padStart(8) + " s   goal " + (goal / 1000).toFixed(3) +
              " s   ratio " + (m / goal).toFixed(2) + (m <= goal ? "  ok" : "  over") +
              "   (runs: " + values.map((v) => (v / 1000).toFixed(2)).join(" ") + ")");
}

// Until the page shows: read whole, its blocks made, and two frames painted.
const SHOWN = () => new Promise((resolve) => {
  const done = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve(true)));
  const ready = () => document.readyState !== "loading" && document.documentElement.className.indexOf("site-loading") < 0;
  if (ready()) return done();
  const t = setInterval(() => { if (ready()) { clearInterval(t); done(); } }, 10);
});

(async () => {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "site-bench-"));
  const browser = await puppeteer.launch({
    executablePath: process.env.TALVO_CHROMIUM || "/usr/bin/chromium", headless: true, userDataDir: profile,
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
           "--disable-sync", "--no-first-run"],
  });
  try {
    for (const [file, what] of [["dict_n", "by name"], ["dict_t", "by type"]]) {
      const size = (fs.statSync(path.join(large, "etc", file + ".html")).size / 1e6).toFixed(0);
      const alone = [], inTree = [];
      for (let i = 0; i < runs; i++) {
        let page = await browser.newPage();
        await page.setViewport({width: 1280, height: 900});
        let t0 = Date.now();
        await page.goto(fileUrl(path.join(large, "etc", file + ".html")), {waitUntil: "domcontentloaded", timeout: 120000});
        await page.evaluate(SHOWN);
        alone.push(Date.now() - t0);
        await page.close();

        page = await browser.newPage();
        await page.setViewport({width: 1280, height: 900});
        await page.goto(fileUrl(path.join(large, "index.html")), {waitUntil: "load", timeout: 120000});
        t0 = Date.now();
        await frame(page, "menuFrame").evaluate((f) => document.querySelector('a[href^="' + f + '."]').click(), file);
        for (;;) {
          const tree = frame(page, "treeFrame");
          if (tree.url().indexOf("/" + file + ".") >= 0) {
            try {
              await tree.evaluate(SHOWN);
              break;
            } catch (e) { /* the frame was still changing pages */ }
          }
          await new Promise((r) => setTimeout(r, 10));
        }
        inTree.push(Date.now() - t0);
        await page.close();
      }
      report(`dictionary ${what} (${size} MB) on its own`, alone, 3000);
      report(`dictionary ${what} (${size} MB) in the tree frame`, inTree, 3000);
    }

    const page = await browser.newPage();
    await page.setViewport({width: 1280, height: 900});
    await page.goto(fileUrl(path.join(searchSite, "index.html")), {waitUntil: "load", timeout: 120000});
    const menu = frame(page, "menuFrame");
    const loadIndex = await menu.evaluate(() => new Promise((resolve) => {
      // The index is read soon after the menu bar loads; time it from a fresh read here.
      const t0 = performance.now();
      const s = document.createElement("script");
      s.src = "searchindex.js";
      const old = window.siteSearchIndex;
      window.siteSearchIndex = function (d) { old(d); resolve(performance.now() - t0); };
      document.head.appendChild(s);
    }));
    report("search index: read and prepared", [loadIndex], 3000);
    const answers = {};
    for (const q of ["a", "e", "order", "name 4711", "Name 99999", "xq", "zzzz"]) {
      answers[q] = [];
      for (let i = 0; i < runs; i++) {
        answers[q].push(await menu.evaluate((query) => new Promise((resolve) => {
          const box = document.getElementById("search");
          box.value = "";
          box.dispatchEvent(new Event("input"));
          box.value = query;
          const t0 = performance.now();
          box.dispatchEvent(new Event("input"));
          requestAnimationFrame(() => resolve(performance.now() - t0));
        }), q));
      }
      const note = await menu.evaluate(() => document.getElementById("hitnote").textContent);
      report(`search "${q}" (${note})`, answers[q], 100);
    }
    await page.close();
  } finally {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  }
})();
