// Loaded by the site test into a copy of a tree page: checks from inside the page that the
// keyboard reaches every fold toggle (each takes the focus in the page's tab order) and that
// Enter and Space fold and unfold its branch. The verdict goes onto the document element as
// data-keys ("ok N" or the faults) for --dump-dom.
window.addEventListener("load", function () {
  var faults = [];
  var toggles = document.querySelectorAll(".tree-branch > .tree-row > .tree-toggle");
  if (!toggles.length) faults.push("no toggle");
  for (var i = 0; i < toggles.length; i++) {
    var t = toggles[i];
    t.focus();
    if (t.tabIndex !== 0 || document.activeElement !== t) faults.push("toggle " + (i + 1) + " takes no focus");
  }
  function press(t, key) {
    t.dispatchEvent(new KeyboardEvent("keydown", {key: key, bubbles: true, cancelable: true}));
  }
  function folded(li) {
    var ul = li.querySelector("ul");
    return /tree-closed/.test(li.className) && (!ul || getComputedStyle(ul).display === "none");
  }
  var closed = document.querySelector(".tree-branch.tree-closed > .tree-row > .tree-toggle");
  if (!closed) {
    faults.push("no folded branch");
  } else {
    var li = closed.parentNode.parentNode;
    closed.focus();
    press(closed, "Enter");
    if (folded(li) || closed.getAttribute("aria-expanded") !== "true") faults.push("Enter did not unfold");
    press(closed, " ");
    if (!folded(li) || closed.getAttribute("aria-expanded") !== "false") faults.push("Space did not fold");
  }
  document.documentElement.setAttribute("data-keys", faults.length ? faults.join("; ") : "ok " + toggles.length);
});
