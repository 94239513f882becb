/* Model tree of the exported site.
 *
 *   var objTree = new jsTree;
 *   objTree.createRoot(icon, text, href, target);
 *   var a = objTree.root.addChild(icon, text, href, target);
 *   var b = a.addChild(icon, text, href, target);
 *   objTree.buildDOM();   // on load: draws the tree into the page body
 *
 * Texts may hold simple markup (<b>, &nbsp;). Nodes with children fold and unfold with a
 * click on their toggle, or from the keyboard: Tab reaches each toggle, Enter or Space turns
 * it. The first level starts unfolded.
 *
 * As in a tree view, the arrow keys move between the nodes' links: Up and Down to the node
 * above or below, Right unfolds a node (or goes to its first child), Left folds it (or goes to
 * its parent), Home and End go to the first and the last node shown.
 *
 * A node's type code in bold (BP, TD, ORG, ...) shows its long name as a tooltip when the
 * page has loaded legend.js, which calls treeLegend with the codes and names of the model.
 *
 * In the site's frameset the frameset says which page the main frame shows ("current"
 * message); the tree marks that node, unfolds its ancestors and scrolls it into view.
 */

/* A script error anywhere on the page is recorded on the document element, so that a
   headless check (and a curious reader) can see it. */
window.onerror = function (message, source, line) {
  var root = document.documentElement;
  var old = root.getAttribute("data-script-error");
  root.setAttribute("data-script-error", (old ? old + " | " : "") + message + " (line " + line + ")");
  return false;
};

/* Long names of the type codes, by code. */
var treeLegendNames = {};
function treeLegend(pairs) {
  for (var i = 0; i + 1 < pairs.length; i += 2) treeLegendNames["~" + pairs[i]] = pairs[i + 1];
}

function jsTreeNode(tree, icon, text, href, target) {
  this.tree = tree;
  this.icon = icon;
  this.text = text;
  this.href = href;
  this.target = target;
  this.children = [];
}

jsTreeNode.prototype.addChild = function (icon, text, href, target) {
  var node = new jsTreeNode(this.tree, icon, text, href, target);
  this.children.push(node);
  return node;
};

jsTreeNode.prototype.buildDOM = function (depth) {
  var li = document.createElement("li");
  li.className = "tree-node" + (this.children.length ? " tree-branch" : " tree-leaf");
  if (depth > 1 && this.children.length) li.className += " tree-closed";

  var row = document.createElement("div");
  row.className = "tree-row";
  var toggle = document.createElement("span");
  toggle.className = "tree-toggle";
  if (this.children.length) {
    toggle.setAttribute("role", "button");
    toggle.setAttribute("tabindex", "0");
    toggle.title = "Fold or unfold";
    var turn = function () {
      var closed = li.className.indexOf("tree-closed") >= 0;
      li.className = closed ? li.className.replace(" tree-closed", "") : li.className + " tree-closed";
      toggle.setAttribute("aria-expanded", closed ? "true" : "false");
    };
    toggle.setAttribute("aria-expanded", li.className.indexOf("tree-closed") >= 0 ? "false" : "true");
    toggle.onclick = turn;
    toggle.onkeydown = function (e) {
      if (e.key === "Enter" || e.key === " " || e.key === "Spacebar") {
        turn();
        if (e.preventDefault) e.preventDefault();  // Space does not scroll the frame
      }
    };
  }
  row.appendChild(toggle);

  var link = document.createElement("a");
  link.href = this.href;
  if (this.target) link.target = this.target;
  var img = document.createElement("img");
  img.src = this.icon;
  img.alt = "";
  img.className = "tree-icon";
  link.appendChild(img);
  var label = document.createElement("span");
  label.className = "tree-label";
  label.innerHTML = this.text;
  var code = label.firstElementChild;
  if (code && code.tagName === "B" && treeLegendNames.hasOwnProperty("~" + code.textContent)) {
    var abbr = document.createElement("abbr");
    abbr.title = treeLegendNames["~" + code.textContent];
    abbr.textContent = code.textContent;
    code.textContent = "";
    code.appendChild(abbr);
  }
  link.appendChild(label);
  link.onclick = function () { markCurrent(row); };
  row.appendChild(link);
  li.appendChild(row);

  if (this.children.length) {
    var ul = document.createElement("ul");
    ul.className = "tree-children";
    for (var i = 0; i < this.children.length; i++) ul.appendChild(this.children[i].buildDOM(depth + 1));
    li.appendChild(ul);
  }
  return li;
};

function markCurrent(row) {
  var old = document.querySelector(".tree-row.tree-current");
  if (old) {
    old.className = "tree-row";
    var a = old.querySelector("a");
    if (a) a.removeAttribute("aria-current");
  }
  if (!row) return;
  row.className = "tree-row tree-current";
  var link = row.querySelector("a");
  if (link) link.setAttribute("aria-current", "page");
}

/* The node (li) of a row's link or toggle. */
function treeNodeOf(el) {
  while (el && !(el.className && /\btree-node\b/.test(el.className))) el = el.parentNode;
  return el;
}
function treeLinkOf(li) { return li.querySelector(".tree-row > a"); }
function treeIsOpen(li) { return /tree-branch/.test(li.className) && !/tree-closed/.test(li.className); }
function treeSetOpen(li, open) {
  var c = li.className.replace(" tree-closed", "");
  li.className = open ? c : c + " tree-closed";
  var toggle = li.querySelector(".tree-row > .tree-toggle");
  if (toggle) toggle.setAttribute("aria-expanded", open ? "true" : "false");
}
function treeChildren(li) {
  var ul = li.lastElementChild;
  return ul && ul.tagName === "UL" ? ul.children : [];
}
function treeParent(li) { return treeNodeOf(li.parentNode); }
/* The last node shown inside li (li itself when folded). */
function treeLastShown(li) {
  while (treeIsOpen(li) && treeChildren(li).length) {
    var kids = treeChildren(li);
    li = kids[kids.length - 1];
  }
  return li;
}
function treeNext(li) {
  if (treeIsOpen(li) && treeChildren(li).length) return treeChildren(li)[0];
  for (var at = li; at; at = treeParent(at)) if (at.nextElementSibling) return at.nextElementSibling;
  return null;
}
function treePrevious(li) {
  if (li.previousElementSibling) return treeLastShown(li.previousElementSibling);
  return treeParent(li);
}

function treeKeys(box, e) {
  if (e.altKey || e.ctrlKey || e.metaKey) return;  // Alt+Left and Alt+Right are the browser's Back and Forward
  var li = treeNodeOf(e.target);
  if (!li) return;
  var to = null;
  switch (e.key) {
    case "ArrowDown": case "Down": to = treeNext(li); break;
    case "ArrowUp": case "Up": to = treePrevious(li); break;
    case "ArrowRight": case "Right":
      if (/tree-branch/.test(li.className)) {
        if (!treeIsOpen(li)) treeSetOpen(li, true);
        else to = treeChildren(li)[0];
      }
      break;
    case "ArrowLeft": case "Left":
      if (treeIsOpen(li)) treeSetOpen(li, false);
      else to = treeParent(li);
      break;
    case "Home": to = box.querySelector(".tree-node"); break;
    case "End":
      var top = box.querySelector(".tree-top");
      if (top && top.lastElementChild) to = treeLastShown(top.lastElementChild);
      break;
    default:
      return;
  }
  e.preventDefault();
  if (to && treeLinkOf(to)) treeLinkOf(to).focus();
}

/* Marks the node whose link leads to url (the fragment left out) and shows it. */
function treeShowCurrent(url) {
  var want = String(url).replace(/#.*$/, "");
  var links = document.querySelectorAll(".tree-row > a");
  for (var i = 0; i < links.length; i++) {
    if (links[i].href.replace(/#.*$/, "") !== want) continue;
    var li = treeNodeOf(links[i]);
    for (var up = treeParent(li); up; up = treeParent(up)) if (!treeIsOpen(up)) treeSetOpen(up, true);
    markCurrent(links[i].parentNode);
    links[i].scrollIntoView({block: "nearest"});
    return true;
  }
  markCurrent(null);
  return false;
}

var treeWanted = null;  // a page named before the tree was built
window.addEventListener("message", function (e) {
  if (e.source !== window.parent || window.parent === window || !e.data || e.data.site !== "current" || typeof e.data.url !== "string") return;
  treeWanted = e.data.url;
  if (document.querySelector(".tree")) treeShowCurrent(treeWanted);
});

function jsTree() {
  this.root = null;
}

jsTree.prototype.createRoot = function (icon, text, href, target) {
  this.root = new jsTreeNode(this, icon, text, href, target);
  return this.root;
};

jsTree.prototype.setAll = function (open) {
  var nodes = document.querySelectorAll(".tree-branch");
  for (var i = 0; i < nodes.length; i++) {
    var c = nodes[i].className.replace(" tree-closed", "");
    nodes[i].className = open ? c : c + " tree-closed";
    var toggle = nodes[i].querySelector(".tree-toggle");
    if (toggle) toggle.setAttribute("aria-expanded", open ? "true" : "false");
  }
};

jsTree.prototype.buildDOM = function () {
  if (!this.root) return;
  var self = this;
  var box = document.createElement("nav");
  box.className = "tree";
  box.setAttribute("aria-label", "Model tree");
  box.addEventListener("keydown", function (e) { treeKeys(box, e); });
  if (document.body.className.indexOf("treepage") < 0) document.body.className += " treepage";

  var tools = document.createElement("div");
  tools.className = "tree-tools";
  var open = document.createElement("button");
  open.type = "button";
  open.textContent = "Unfold all";
  open.onclick = function () { self.setAll(true); };
  var close = document.createElement("button");
  close.type = "button";
  close.textContent = "Fold all";
  close.onclick = function () { self.setAll(false); };
  tools.appendChild(open);
  tools.appendChild(close);
  box.appendChild(tools);

  var ul = document.createElement("ul");
  ul.className = "tree-top";
  var top = this.root.buildDOM(0);
  top.className += " tree-root";
  ul.appendChild(top);
  box.appendChild(ul);
  document.body.appendChild(box);
  if (treeWanted) treeShowCurrent(treeWanted);
};
