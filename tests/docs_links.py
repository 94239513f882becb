#!/usr/bin/env python3
"""Checks the README and docs/*.md against the tree they describe.

- Every relative link and picture resolves to a file or folder of the tree, and an anchor
  (`file.md#section`) to a heading of that file, as the repository's web view makes them.
- Every path of the tree a text names (`scripts/fuzz.sh`, `dodozed/core/`, ...) still exists,
  so that a moved or renamed file shows here rather than in a reader's terminal.
- Every file in docs/ is reachable from the README.

  python3 tests/docs_links.py [SOURCE_DIR]     exit code 1 and one line per fault when any
"""
import glob
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
texts = ["README.md"] + sorted(os.path.relpath(p, root) for p in glob.glob(os.path.join(root, "docs", "*.md")))

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)(?:\s+\"[^\"]*\")?\)")
FENCE = re.compile(r"^(```|~~~)")
# A path of the tree named in the text: it begins with one of the tree's top-level folders.
TOP = "common|dodozed|clpetal|hostsvc32|utilx32|dbclimp|sndserv|tools|scripts|tests|docs|cmake"
TREE_PATH = re.compile(r"(?<![\w./\\-])(?:" + TOP + r")/[\w./*+-]*")


def slug(heading):
    """The anchor the web view gives a heading: the text shown, lower case, every character but
    letters, digits, '_', '-' and blanks dropped, blanks as '-'."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading.strip())
    return re.sub(r"[^\w\- ]", "", text.lower()).replace(" ", "-")


def anchors(path):
    found, seen = set(), {}
    in_fence = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line):
                in_fence = not in_fence
            elif not in_fence and line.startswith("#"):
                s = slug(line.lstrip("#"))
                n = seen.get(s, 0)
                seen[s] = n + 1
                found.add(s if n == 0 else "%s-%d" % (s, n))
    return found


faults = []
for text in texts:
    here = os.path.dirname(os.path.join(root, text))
    with open(os.path.join(root, text), encoding="utf-8") as f:
        lines = f.read().split("\n")
    for number, line in enumerate(lines, 1):
        where = "%s:%d" % (text, number)
        for target in LINK.findall(line):
            if re.match(r"[a-z][a-z0-9+.-]*:", target):
                continue  # http:, https:, mailto:, file: lie outside the tree
            path, _, anchor = target.partition("#")
            full = os.path.normpath(os.path.join(here, path)) if path else os.path.join(root, text)
            if not os.path.exists(full):
                faults.append("%s: link to %s: no such file" % (where, target))
                continue
            if anchor and full.endswith(".md") and anchor not in anchors(full):
                faults.append("%s: link to %s: no heading '%s' in %s" % (where, target, anchor, path or text))
        for named in TREE_PATH.findall(line):
            named = named.rstrip(".")
            if not glob.glob(os.path.join(root, named)):
                faults.append("%s: names %s, which is not in the tree" % (where, named))

# The docs are read from the README: each one is linked from it or from a doc it links to.
linked = {"README.md"}
frontier = ["README.md"]
while frontier:
    text = frontier.pop()
    with open(os.path.join(root, text), encoding="utf-8") as f:
        for target in LINK.findall(f.read()):
            path = target.partition("#")[0]
            if not path or re.match(r"[a-z][a-z0-9+.-]*:", path):
                continue
            rel = os.path.relpath(os.path.normpath(os.path.join(os.path.dirname(os.path.join(root, text)), path)), root)
            if rel.endswith(".md") and rel not in linked and os.path.exists(os.path.join(root, rel)):
                linked.add(rel)
                frontier.append(rel)
for text in texts:
    if text not in linked:
        faults.append("%s: not reachable by links from README.md" % text)

for fault in faults:
    print(fault)
if faults:
    sys.exit(1)
print("docs_links: %d files, every link and named path of the tree resolves" % len(texts))
