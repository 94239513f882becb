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
 */

/* A script error anywhere on the page is recorded on the document element, so that a
   headless check (and a curious reader) can see it. */
window.onerror = function (message, source, line) {
  var root = document.documentElement;
  var old = root.getAttribute("data-script-error");
  root.setAttribute("data-script-error", (old ? old + " | " : "") + message + " (line " + line + ")");
  return false;
};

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
  link.appendChild(label);
  link.onclick = function () {
    var old = document.querySelector(".tree-row.tree-current");
    if (old) old.className = "tree-row";
    row.className = "tree-row tree-current";
  };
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
  var box = document.createElement("div");
  box.className = "tree";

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
};
