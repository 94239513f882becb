/* Behaviour shared by the pages of the exported site.
 *
 * Loaded in the head of every page the templates make, from the etc folder; the script tag's
 * data-page says what the page is: "main" (a diagram page, the diagram list), "long" (a
 * dictionary page, which may hold hundreds of thousands of elements) or "frame" (title bar,
 * menu bar, splitter, trees).
 *
 *   - In the frameset, a page tells the frameset what it shows (so the address bar follows)
 *     and sends "/" on to the search box.
 *   - Opened on its own, a diagram page, the diagram list or a dictionary page shows a link
 *     "Open in the site" to the same view inside the frameset.
 *   - Long pages are shown once they are read whole, in blocks that the browser lays out only
 *     when they come into view: a dictionary page of a large model opens in a second or two
 *     instead of half a minute, and still finds every name with the browser's search.
 *   - In a narrow window a diagram shrinks to the width of the page (the zoom links go on
 *     from there).
 *   - The splitter page resizes the tree frame, with the mouse or the arrow keys.
 */
(function () {
  "use strict";

  var script = document.currentScript;
  var kind = (script && script.getAttribute("data-page")) || "frame";
  // In the frameset, a page lies in one of its named frames and talks to its parent, the
  // frameset; the site may itself stand in a frame of another page, which hears nothing.
  var framed = window.parent !== window &&
    /^(topFrame|menuFrame|treeFrame|splitterFrame|mainFrame)$/.test(window.name);
  var siteRoot = null;  // the site's folder: this script lies in its etc folder
  try {
    if (script && script.src) siteRoot = new URL("..", script.src).href;
  } catch (e) {
    siteRoot = null;
  }

  function postFrameset(message) {
    if (framed) window.parent.postMessage(message, "*");
  }

  function tellShown() {
    postFrameset({site: "shown", href: location.href, title: document.title});
  }

  // ---- The frameset ------------------------------------------------------------------------

  tellShown();
  window.addEventListener("hashchange", tellShown);

  document.addEventListener("keydown", function (e) {
    if (e.key !== "/" || e.ctrlKey || e.altKey || e.metaKey || e.defaultPrevented) return;
    var t = e.target;
    var tag = t && t.tagName ? t.tagName.toLowerCase() : "";
    if (tag === "input" || tag === "textarea" || tag === "select" || (t && t.isContentEditable)) return;
    if (document.getElementById("search")) return;  // the menu bar handles it itself
    if (!framed) return;
    e.preventDefault();
    postFrameset({site: "search"});
  });

  // ---- Pages opened on their own -----------------------------------------------------------

  function addSiteLink() {
    if (framed || kind === "frame" || !siteRoot || location.href.indexOf(siteRoot) !== 0) return;
    var page = location.href.slice(siteRoot.length);
    var ext = location.pathname.replace(/^.*\//, "").replace(/^[^.]*/, "").replace(/#.*$/, "");
    var p = document.createElement("p");
    p.className = "siteopen";
    var a = document.createElement("a");
    a.href = siteRoot + "index" + (ext || ".html") + "#" + page;
    a.textContent = "Open in the site";
    p.appendChild(a);
    document.body.insertBefore(p, document.body.firstChild);
  }

  // ---- Long pages ----------------------------------------------------------------------------

  var BLOCK = 200;   // top-level elements (or list items) per block

  /* Splits the body into blocks. A list of many items first becomes lists of BLOCK items, one
     after the other; they look as one (see site.css). Nodes are moved one by one: the body
     is not shown yet, so a move costs little, and far less than cutting ranges. */
  function blocks(body) {
    var c, next;
    for (c = body.firstElementChild; c; c = next) {
      next = c.nextElementSibling;
      if (c.tagName !== "UL" || c.childElementCount <= BLOCK * 1.5) continue;
      var parts = [c], part = null, k = 0, item, following;
      for (item = c.firstElementChild; item; item = following) {
        following = item.nextElementSibling;
        if (++k <= BLOCK) continue;
        if ((k - 1) % BLOCK === 0) {
          part = document.createElement("ul");
          part.className = "split-part";
          parts.push(part);
        }
        part.appendChild(item);
      }
      c.className = (c.className ? c.className + " " : "") + "split-part split-first";
      parts[parts.length - 1].className += " split-last";
      for (var p = 1; p < parts.length; p++) body.insertBefore(parts[p], next);
    }
    // Then blocks of about BLOCK elements (a list counts with its items), each laid out only
    // when it comes into view, with a height guessed from what it holds until then.
    var weight = 0;
    for (c = body.firstElementChild; c; c = c.nextElementSibling) weight += 1 + c.childElementCount;
    if (weight <= BLOCK * 3) return;
    var made = [], box = null, w = 0, items = 0, others = 0;
    function close() {
      if (!box) return;
      box.style.containIntrinsicSize = "auto " + Math.max(40, items * 25 + others * 30) + "px";
      made.push(box);
      box = null;
    }
    for (c = body.firstChild; c; c = next) {
      next = c.nextSibling;
      if (!box) {
        box = document.createElement("div");
        box.className = "block";
        w = items = others = 0;
      }
      box.appendChild(c);
      if (c.nodeType !== 1) continue;
      var kids = c.childElementCount;
      w += 1 + kids;
      if (c.tagName === "UL") items += kids;
      else others++;
      if (w >= BLOCK) close();
    }
    close();
    for (var b = 0; b < made.length; b++) body.appendChild(made[b]);
  }

  function targetOf(hash) {
    if (!hash || hash.length < 2) return null;
    var name;
    try {
      name = decodeURIComponent(hash.slice(1));
    } catch (e) {
      name = hash.slice(1);
    }
    return document.getElementById(name) || document.getElementsByName(name)[0] || null;
  }

  if (kind === "long") {
    var rootElement = document.documentElement;
    rootElement.className += " site-loading";
    document.addEventListener("DOMContentLoaded", function () {
      try {
        blocks(document.body);
      } finally {
        rootElement.className = rootElement.className.replace(/\s*site-loading/, "");
      }
      var t = targetOf(location.hash);
      if (t) t.scrollIntoView();
    });
  }

  // ---- Diagrams in narrow windows -------------------------------------------------------------

  function fitPicture() {
    var img = document.images.bilde;
    if (!img || !img.naturalWidth || window.innerWidth >= 700) return;
    var avail = document.body.clientWidth - 8;
    var style = window.getComputedStyle(document.body);
    avail -= (parseFloat(style.paddingLeft) || 0) + (parseFloat(style.paddingRight) || 0);
    if (avail > 0 && img.naturalWidth > avail) img.style.zoom = String(Math.floor((avail / img.naturalWidth) * 100) / 100);
  }

  // ---- The splitter ----------------------------------------------------------------------------

  function splitter(body) {
    body.setAttribute("role", "separator");
    body.setAttribute("aria-orientation", "vertical");
    body.setAttribute("aria-label", "Resize the model tree (arrow keys)");
    body.tabIndex = 0;
    var start = null;
    body.addEventListener("pointerdown", function (e) {
      if (e.button !== 0) return;
      start = e.screenX;
      body.setPointerCapture(e.pointerId);
      body.classList.add("dragging");
      postFrameset({site: "split-start"});
      e.preventDefault();
    });
    body.addEventListener("pointermove", function (e) {
      if (start !== null) postFrameset({site: "split", dx: e.screenX - start});
    });
    function stop(e) {
      if (start === null) return;
      start = null;
      body.classList.remove("dragging");
      if (body.hasPointerCapture(e.pointerId)) body.releasePointerCapture(e.pointerId);
    }
    body.addEventListener("pointerup", stop);
    body.addEventListener("pointercancel", stop);
    body.addEventListener("keydown", function (e) {
      var step = e.key === "ArrowLeft" ? -24 : e.key === "ArrowRight" ? 24 : 0;
      if (!step || e.altKey || e.ctrlKey || e.metaKey) return;  // Alt+Left is the browser's Back
      postFrameset({site: "split-step", dx: step});
      e.preventDefault();
    });
  }

  document.addEventListener("DOMContentLoaded", function () {
    addSiteLink();
    if (document.body && document.body.classList.contains("splitter")) splitter(document.body);
  });
  window.addEventListener("load", function () {
    // After the page's own load handler, which sets the picture's zoom to 1.
    setTimeout(fitPicture, 0);
  });
})();
