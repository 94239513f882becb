/* The search box of the menu bar, and its tree button for narrow windows.
 *
 * The index is the script searchindex.js beside this one, written by the export; it is read
 * once, soon after the menu bar has loaded (or when the box is first used), and calls
 * siteSearchIndex with the diagrams, object types and names of the model.
 *
 * Matching ignores letter case and accents. Hits are ranked: the whole text, then a whole
 * word, then the start of a word, then anywhere inside; a diagram's name before its
 * alternative name before its type; then shorter texts first. A hit opens in the main frame:
 * a diagram its page, a type its section of the dictionary by type, a name its entry in the
 * data dictionary.
 *
 * Keys: "/" focuses the box (from any frame), Up and Down move through the hits, Enter opens
 * one, Escape closes the list (and a second Escape leaves the box).
 */
(function () {
  "use strict";

  var SHOWN = 30;            // hits listed at most
  var KINDS = ["Type", "Diagram", "Name"];

  var entries = null;        // [{kind, text, sub, badge, title, url, fields: [normalised text]}]
  var loading = false;
  var failed = false;
  var box, list, note, hitbox, treeButton;
  var hits = [];             // the entries listed
  var active = -1;
  var lastQuery = null;

  function normalise(s) {
    s = s.replace(/_/g, " ");
    if (/[^\x00-\x7f]/.test(s)) {
      s = s.normalize("NFD").replace(/[\u0300-\u036f]/g, "")
        .replace(/\u00df/g, "ss").replace(/[\u00e6\u00c6]/g, "ae").replace(/[\u0153\u0152]/g, "oe")
        .replace(/[\u00f8\u00d8]/g, "o");
    }
    return s.toLowerCase();
  }

  /* Word characters (digits, Latin letters) looked up by code: a regular expression per
     character halved the speed of one-letter searches on long lists. */
  var WORD = new Uint8Array(0x250);
  (function () {
    var ranges = [[0x30, 0x39], [0x41, 0x5a], [0x61, 0x7a], [0xaa, 0xaa], [0xb5, 0xb5],
                  [0xba, 0xba], [0xc0, 0xd6], [0xd8, 0xf6], [0xf8, 0x24f]];
    for (var r = 0; r < ranges.length; r++)
      for (var c = ranges[r][0]; c <= ranges[r][1]; c++) WORD[c] = 1;
  })();
  function isWord(s, i) {
    var c = s.charCodeAt(i);
    return c < 0x250 && WORD[c] === 1;
  }

  /* 0 the whole text, 1 a whole word, 2 the start of a word, 3 inside a word; -1 no match. */
  function rank(text, q) {
    var i = text.indexOf(q);
    if (i < 0) return -1;
    if (text.length === q.length) return 0;
    var best = 3;
    var wordish = isWord(q, 0);
    while (i >= 0) {
      if (!wordish || i === 0 || !isWord(text, i - 1)) {
        var end = i + q.length;
        if (end === text.length || !isWord(text, end)) return 1;
        best = 2;
      }
      i = text.indexOf(q, i + 1);
    }
    return best;
  }

  function pageName(isn) {
    var s = String(isn);
    while (s.length < 6) s = " " + s;
    return s;
  }

  window.siteSearchIndex = function (data) {
    var all = [];
    var dt = data.dtypes || [];
    var i;
    var types = data.types || [];
    for (i = 0; i < types.length; i++) {
      all.push({kind: 0, text: types[i], sub: "", badge: "Type", title: "Object type",
                url: "dict_t" + data.ext + "#~" + encodeURIComponent(types[i]),
                fields: [normalise(types[i])]});
    }
    var d = data.diagrams || [];
    for (i = 0; i + 3 < d.length; i += 4) {
      var name = String(d[i + 1]).replace(/_/g, " ");
      var alt = String(d[i + 2]);
      var t = d[i + 3] * 2;
      var shortType = dt[t] || "", longType = dt[t + 1] || "";
      all.push({kind: 1, text: name, sub: alt, badge: shortType, title: longType,
                url: data.dgrs + encodeURIComponent(pageName(d[i])) + data.ext,
                fields: [normalise(name), normalise(alt), normalise(longType + " " + shortType)]});
    }
    var names = data.names || [];
    for (i = 0; i < names.length; i++) {
      all.push({kind: 2, text: names[i], sub: "", badge: "Name", title: "Data dictionary",
                url: "dict" + data.ext + "#" + encodeURIComponent(names[i]),
                fields: [normalise(names[i])]});
    }
    entries = all;
    loading = false;
    if (box && box.value) search(box.value, true);
  };

  function loadIndex() {
    if (entries || loading || failed) return;
    loading = true;
    var s = document.createElement("script");
    s.src = "searchindex.js";
    s.charset = document.characterSet || "windows-1252";
    s.onerror = function () {
      loading = false;
      failed = true;
      if (box && box.value) search(box.value, true);
    };
    document.head.appendChild(s);
  }

  /* The hits for a query: scored per entry (best field), kept in buckets by score so that only
     the hits that are listed need sorting. */
  function find(q) {
    var buckets = [];
    var total = 0;
    for (var i = 0; i < entries.length; i++) {
      var e = entries[i];
      var best = -1;
      for (var f = 0; f < e.fields.length; f++) {
        var r = rank(e.fields[f], q);
        if (r < 0) continue;
        var score = r * 3 + f;
        if (best < 0 || score < best) best = score;
      }
      if (best < 0) continue;
      (buckets[best] || (buckets[best] = [])).push(e);
      total++;
    }
    var out = [];
    for (var b = 0; b < buckets.length && out.length < SHOWN; b++) {
      var bucket = buckets[b];
      if (!bucket) continue;
      bucket.sort(function (x, y) {
        return x.text.length - y.text.length || x.kind - y.kind || (x.text < y.text ? -1 : x.text > y.text ? 1 : 0);
      });
      for (var k = 0; k < bucket.length && out.length < SHOWN; k++) out.push(bucket[k]);
    }
    return {hits: out, total: total};
  }

  // The menu bar talks to the frameset, its parent, when it stands in the frameset's frame.
  var framed = window.parent !== window && window.name === "menuFrame";

  function tellHeight() {
    if (!framed) return;
    window.parent.postMessage({site: "menu-height", height: Math.ceil(document.body.getBoundingClientRect().height)}, "*");
  }

  function setActive(i) {
    var items = list.children;
    if (active >= 0 && items[active]) items[active].setAttribute("aria-selected", "false");
    active = i;
    if (active >= 0 && items[active]) {
      items[active].setAttribute("aria-selected", "true");
      box.setAttribute("aria-activedescendant", items[active].id);
      items[active].scrollIntoView({block: "nearest"});
    } else {
      box.removeAttribute("aria-activedescendant");
    }
  }

  function close() {
    hitbox.hidden = true;
    box.setAttribute("aria-expanded", "false");
    box.removeAttribute("aria-activedescendant");
    active = -1;
    lastQuery = null;
    tellHeight();
  }

  function show(message, found) {
    list.textContent = "";
    hits = found ? found.hits : [];
    for (var i = 0; i < hits.length; i++) {
      var h = hits[i];
      var li = document.createElement("li");
      li.id = "hit-" + i;
      li.setAttribute("role", "option");
      li.setAttribute("aria-selected", "false");
      li.className = "hit hit-" + KINDS[h.kind].toLowerCase();
      var badge = document.createElement("span");
      badge.className = "hitkind";
      badge.textContent = h.badge;
      badge.title = h.title;
      li.appendChild(badge);
      var text = document.createElement("span");
      text.className = "hittext";
      text.textContent = h.text;
      li.appendChild(text);
      if (h.sub) {
        var sub = document.createElement("span");
        sub.className = "hitsub";
        sub.textContent = h.sub;
        li.appendChild(sub);
      }
      li.addEventListener("mousedown", function (e) { e.preventDefault(); });  // the box keeps the focus
      li.addEventListener("click", openHit.bind(null, i));
      list.appendChild(li);
    }
    note.textContent = message;
    hitbox.hidden = false;
    box.setAttribute("aria-expanded", "true");
    active = -1;
    box.removeAttribute("aria-activedescendant");  // the hit it named is gone
    if (hits.length) setActive(0);
    tellHeight();
  }

  function search(value, again) {
    var q = normalise(value.replace(/^\s+|\s+$/g, "").replace(/\s+/g, " "));
    if (!q) {
      close();
      return;
    }
    if (q === lastQuery && !again) return;
    lastQuery = q;
    if (failed) {
      show("The search index (searchindex.js) could not be read.", null);
      return;
    }
    if (!entries) {
      show("Reading the index\u2026", null);
      loadIndex();
      return;
    }
    var found = find(q);
    var message = found.total === 0 ? "Nothing found." :
      found.total > found.hits.length ? found.total + " found, the first " + found.hits.length + " shown." :
      found.total === 1 ? "1 found." : found.total + " found.";
    show(message, found);
  }

  function openHit(i) {
    var h = hits[i];
    if (!h) return;
    var a = document.createElement("a");
    a.href = h.url;
    a.target = "mainFrame";
    document.body.appendChild(a);
    a.click();
    document.body.removeChild(a);
    close();
  }

  function onKey(e) {
    if (e.key === "ArrowDown" || e.key === "Down") {
      if (hitbox.hidden) search(box.value, true);
      else if (hits.length) setActive((active + 1) % hits.length);
      e.preventDefault();
    } else if (e.key === "ArrowUp" || e.key === "Up") {
      if (hits.length) setActive(active <= 0 ? hits.length - 1 : active - 1);
      e.preventDefault();
    } else if (e.key === "Enter") {
      if (!hitbox.hidden && active >= 0) openHit(active);
      e.preventDefault();
    } else if (e.key === "Escape" || e.key === "Esc") {
      if (!hitbox.hidden) close();
      else box.blur();
      e.preventDefault();
    }
  }

  window.addEventListener("message", function (e) {
    if (!framed || e.source !== window.parent || !e.data || typeof e.data !== "object") return;
    if (e.data.site === "search" && box) {
      window.focus();
      box.focus();
      box.select();
    } else if (e.data.site === "tree-state" && treeButton) {
      treeButton.setAttribute("aria-expanded", e.data.open ? "true" : "false");
    }
  });

  document.addEventListener("DOMContentLoaded", function () {
    box = document.getElementById("search");
    list = document.getElementById("hits");
    note = document.getElementById("hitnote");
    hitbox = document.getElementById("hitbox");
    treeButton = document.getElementById("treebutton");
    if (!box || !list || !note || !hitbox) return;
    box.addEventListener("input", function () { search(box.value, false); });
    box.addEventListener("keydown", onKey);
    box.addEventListener("focus", loadIndex);
    document.addEventListener("keydown", function (e) {
      if (e.key === "/" && e.target !== box && !e.ctrlKey && !e.altKey && !e.metaKey) {
        box.focus();
        e.preventDefault();
      }
    });
    if (treeButton) {
      treeButton.addEventListener("click", function () {
        var open = treeButton.getAttribute("aria-expanded") !== "true";
        treeButton.setAttribute("aria-expanded", open ? "true" : "false");
        if (framed) window.parent.postMessage({site: "tree", open: open}, "*");
      });
    }
    // The menu's links into the tree frame show it in narrow windows.
    var links = document.querySelectorAll("a[target=treeFrame]");
    for (var i = 0; i < links.length; i++) {
      links[i].addEventListener("click", function () {
        if (framed && window.matchMedia("(max-width: 699px)").matches)
          window.parent.postMessage({site: "tree", open: true}, "*");
      });
    }
    window.addEventListener("resize", tellHeight);
    tellHeight();
  });

  window.addEventListener("load", function () {
    // Read the index while the user looks at the first page, not when the first key comes.
    setTimeout(loadIndex, 300);
  });
})();
