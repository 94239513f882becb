/* The frameset of the exported site (index.html).
 *
 * Opened from the file system, every page has an origin of its own, so the frames cannot
 * reach each other's documents. They talk to this page with postMessage; it answers and
 * steers them by their names:
 *
 *   - the address bar follows the main frame: index.html#<page>, <page> being the path from
 *     the site's folder ("dgrs/100101.html", "etc/dict.html#Order"), so a view can be copied
 *     and shared, and such an address opens the site on that page (and the tree on it);
 *     Back and Forward move through what the main frame showed;
 *   - "/" in any frame goes to the search box of the menu bar;
 *   - the splitter resizes the tree frame;
 *   - below 700 pixels the tree folds away behind the menu bar's tree button, and the menu
 *     bar's frame takes the height its wrapped lines (and an open search) need.
 *
 * Messages are objects with a "site" member; only those of this page's own frames count.
 */
(function () {
  "use strict";

  var NARROW = "(max-width: 699px)";
  var FRAMES = ["topFrame", "menuFrame", "treeFrame", "splitterFrame", "mainFrame"];
  var here = location.href.replace(/#.*$/, "");
  var root = here.replace(/\?.*$/, "").replace(/[^\/]*$/, "");  // the site's folder
  var baseTitle = document.title;
  var current = "";        // what the main frame shows, from the site's folder
  var treeWidth = 320;
  var dragBase = 320;
  var menuHeight = 38;
  var treeOpen = false;    // narrow windows: the tree in place of the main frame
  // A frameset opened inside a frame of the site (its own address in another spelling, or on
  // Windows in a short name) leaves its address alone, so that no chain of them follows.
  var nested = window.parent !== window && FRAMES.indexOf(window.name) >= 0;

  function frameWindow(name) {
    var f = document.getElementsByName(name)[0];
    return f ? f.contentWindow : null;
  }

  function post(name, message) {
    var w = frameWindow(name);
    if (w) w.postMessage(message, "*");
  }

  function decoded(s) {
    try {
      return decodeURIComponent(s);
    } catch (e) {
      return s;
    }
  }

  /* A page's path from the site's folder as the file system reads it (escapes decoded, letter
     case and trailing dots and blanks as Windows ignores them). */
  function fileOf(url) {
    return decoded(url.replace(/[?#].*$/, "").slice(root.length)).toLowerCase().replace(/[. ]+$/, "");
  }
  var ownFile = fileOf(here);

  /* The address of a page of this site, or null for anything else (another site, a script,
     a path out of the folder, or this frameset itself, however its name is spelt: a frameset
     in its own main frame would open the next one from its address, without end). */
  function pageUrl(page) {
    if (!page) return null;
    var url;
    try {
      url = new URL(page, root).href;
    } catch (e) {
      return null;
    }
    if (url.indexOf(root) !== 0) return null;
    var path = url.replace(/[?#].*$/, "").slice(root.length);
    if (/%2f|%5c/i.test(path)) return null;  // escaped folder separators: out of the folder, or nowhere
    var file = fileOf(url);
    if (!file || file === ownFile || /(^|\/)\.\.?(\/|$)/.test(file) || /\/$/.test(file)) return null;
    return url;
  }

  function finite(v) {
    return typeof v === "number" && isFinite(v);
  }

  function hashPage() {
    return location.hash.replace(/^#/, "");
  }

  function openPage(page) {
    var url = pageUrl(page);
    var main = frameWindow("mainFrame");
    if (url && main) main.location.replace(url);
  }

  function layout() {
    var narrow = window.matchMedia(NARROW).matches;
    var rows = document.getElementById("siterows");
    var cols = document.getElementById("sitecols");
    if (!rows || !cols) return;
    var maxMenu = Math.max(38, Math.floor(window.innerHeight * 0.75));
    rows.rows = "58," + Math.min(menuHeight, maxMenu) + ",*";
    if (narrow) {
      cols.cols = treeOpen ? "*,0,0" : "0,0,*";
    } else {
      var w = Math.max(120, Math.min(treeWidth, window.innerWidth - 160));
      cols.cols = w + ",6,*";
    }
    post("menuFrame", {site: "tree-state", open: narrow && treeOpen, narrow: narrow});
  }

  function shown(href, title) {
    if (typeof href !== "string" || href.indexOf(root) !== 0) return;
    var page = href.slice(root.length);
    if (!pageUrl(page)) return;
    current = page;
    if (hashPage() !== page) history.replaceState(history.state, "", "#" + page);
    document.title = typeof title === "string" && title ? baseTitle + " - " + title : baseTitle;
    post("treeFrame", {site: "current", url: root + page});
    if (treeOpen) {
      treeOpen = false;
      layout();
    }
  }

  window.addEventListener("message", function (e) {
    var d = e.data;
    if (!d || typeof d !== "object" || typeof d.site !== "string") return;
    var from = null;
    for (var i = 0; i < FRAMES.length; i++)
      if (e.source && e.source === frameWindow(FRAMES[i])) from = FRAMES[i];
    if (!from) return;
    // The menu bar and the splitter steer the layout; what another frame shows (a page from
    // elsewhere, a menu bar opened by its address in the main frame) does not.
    var fromMenu = from === "menuFrame", fromSplitter = from === "splitterFrame";
    switch (d.site) {
      case "shown":
        if (from === "mainFrame") shown(d.href, d.title);
        else if (from === "treeFrame" && current) post("treeFrame", {site: "current", url: root + current});
        break;
      case "search":
        var menu = frameWindow("menuFrame");
        if (menu) {
          menu.focus();
          menu.postMessage({site: "search"}, "*");
        }
        break;
      case "menu-height":
        if (fromMenu && finite(d.height) && d.height > 0) {
          menuHeight = Math.ceil(d.height);
          layout();
        }
        break;
      case "tree":
        if (!fromMenu) break;
        treeOpen = typeof d.open === "boolean" ? d.open : !treeOpen;
        layout();
        break;
      case "split-start":
        if (fromSplitter) dragBase = treeWidth;
        break;
      case "split":
        if (fromSplitter && finite(d.dx)) {
          treeWidth = Math.round(Math.max(120, Math.min(dragBase + d.dx, window.innerWidth - 160)));
          layout();
        }
        break;
      case "split-step":
        if (fromSplitter && finite(d.dx)) {
          treeWidth = Math.round(Math.max(120, Math.min(treeWidth + d.dx, window.innerWidth - 160)));
          layout();
        }
        break;
    }
  });

  // An address typed or changed by hand, and Back or Forward over such an address.
  window.addEventListener("hashchange", function () {
    var page = hashPage();
    if (page && page !== current && !nested) openPage(page);
  });

  window.addEventListener("resize", layout);

  // "/" before any frame has the focus.
  document.addEventListener("keydown", function (e) {
    if (e.key !== "/" || e.ctrlKey || e.altKey || e.metaKey) return;
    var menu = frameWindow("menuFrame");
    if (!menu) return;
    e.preventDefault();
    menu.focus();
    menu.postMessage({site: "search"}, "*");
  });

  document.addEventListener("DOMContentLoaded", function () {
    // The frames exist now and load their first pages; a page named in the address takes the
    // main frame's place without a history entry of its own.
    var page = hashPage();
    if (page && !nested) openPage(page);
    layout();
  });
})();
