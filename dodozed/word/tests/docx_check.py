#!/usr/bin/python3
"""Reads a .docx written by `dodozed-cli word --out` with python-docx and checks it against
the calls that `dodozed-cli word --trace` records for the same model: the paragraphs and their
runs with their texts, sizes, bold and italic; every hyperlink's anchor is a bookmark of the
document; one page break and one picture per diagram, each picture the file it was made from.
What the writer adds for navigation is checked too: the model's heading in style Heading 1,
each diagram's in Heading 2, a table of contents field listing them (its paragraphs are not
among the trace's), each picture described, and a name that shows nothing replaced by the
diagram's number.

  docx_check.py DOCX TRACE PICTURES [--earlier EARLIER.docx]

With --earlier the document was appended to EARLIER: its paragraphs must come first, as they
were, and the checks of the trace apply to the paragraphs after them.
"""
import argparse
import os
import sys

import docx
from docx.oxml.ns import qn
from docx.shared import Pt
from docx.text.run import Run

REL_IMAGE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image"


def fail(msg):
    print("FAIL: " + msg)
    sys.exit(1)


def visible(text):
    return any(c > " " and c not in "\x7f\xa0" for c in text)


def expected_paragraphs(trace_lines):
    """What the calls build: paragraphs of runs; a text run takes the formatting of the run
    before it in its paragraph, and Font.* sets the formatting of the text just written; a
    page break after content begins a new paragraph. A diagram's name that shows nothing (the
    text before its link, the second text of its page) is the diagram's number."""
    paras = []
    current = None
    run = None
    links = pages = texts_on_page = 0
    for line in trace_lines:
        if line == "Range":
            run = None
            continue
        if line.startswith("Hyperlinks.Add "):
            links += 1
            if run is not None and not visible(run["text"]):
                run["text"] = str(links)
                if run not in current["runs"]:
                    current["runs"].append(run)
            continue
        if line.startswith("Bookmarks.Add "):
            pages += 1
            texts_on_page = 0
            continue
        if line == "Collapse 0":
            if current is None:
                current = {"runs": [], "breaks": 0, "pictures": []}
                paras.append(current)
            run = None
            continue
        if line.startswith("Text="):
            text = "".join(c for c in line[len("Text="):] if c >= " " or c in "\t\r\n")
            before = next((r for r in reversed(current["runs"])), None)
            run = {"text": text, "size": None, "bold": None, "italic": None}
            if before:
                run.update({k: before[k] for k in ("size", "bold", "italic")})
            texts_on_page += 1
            if texts_on_page == 2 and pages and not visible(text):
                run["text"] = text = str(pages)
            if text:
                current["runs"].append(run)
        elif line.startswith("Font.Size="):
            run["size"] = int(line.split("=")[1])
        elif line.startswith("Font.Bold="):
            run["bold"] = line.endswith("true")
        elif line.startswith("Font.Italic="):
            run["italic"] = line.endswith("true")
        elif line == "InsertParagraphAfter":
            current = {"runs": [], "breaks": 0, "pictures": []}
            paras.append(current)
        elif line == "InsertBreak 7":
            # After content the break begins a paragraph of its own.
            if current["runs"] or current["pictures"] or current["breaks"]:
                current = {"runs": [], "breaks": 0, "pictures": []}
                paras.append(current)
            current["breaks"] += 1
        elif line.startswith("InlineShapes.AddPicture "):
            current["pictures"].append(line[len("InlineShapes.AddPicture "):])
    return paras


def is_page_break(run):
    return any(b.get(qn("w:type")) == "page" for b in run._r.iter(qn("w:br")))


def contents_paragraphs(paragraphs):
    """The paragraphs of table of contents fields: from the one that begins the field to the
    one that ends it."""
    inside = False
    found = []
    for p in paragraphs:
        instr = "".join(t.text or "" for t in p._p.iter(qn("w:instrText")))
        if instr.strip().startswith("TOC"):
            inside = True
        if inside:
            found.append(p)
            if any(f.get(qn("w:fldCharType")) == "end" for f in p._p.iter(qn("w:fldChar"))):
                inside = False
    return found


def runs_of(paragraph):
    """Every run of the paragraph, those inside hyperlinks too."""
    return [Run(r, paragraph) for r in paragraph._p.iter(qn("w:r"))]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("docx")
    ap.add_argument("trace")
    ap.add_argument("pictures")
    ap.add_argument("--earlier")
    args = ap.parse_args()

    document = docx.Document(args.docx)
    # Bytes that code page 1252 leaves undefined have no character: the writer leaves them out.
    with open(args.trace, encoding="cp1252", errors="ignore", newline="\n") as f:
        trace = f.read().split("\n")
    if trace[-1] != "":
        fail("the trace does not end with a line end")
    trace = trace[:-1]

    paragraphs = list(document.paragraphs)
    skip = 0
    if args.earlier:
        earlier = docx.Document(args.earlier).paragraphs
        skip = len(earlier)
        for i, p in enumerate(earlier):
            if paragraphs[i].text != p.text or paragraphs[i]._p.xml != p._p.xml:
                fail("earlier paragraph %d changed: %r" % (i + 1, paragraphs[i].text))
    mine = paragraphs[skip:]
    contents = contents_paragraphs(mine)
    contents_ids = set(id(p._p) for p in contents)
    mine = [p for p in mine if id(p._p) not in contents_ids]
    want = expected_paragraphs(trace)
    if len(mine) != len(want):
        fail("%d paragraphs, the calls make %d" % (len(mine), len(want)))

    pictures_seen = []
    for n, (p, w) in enumerate(zip(mine, want), start=1):
        runs = [r for r in runs_of(p) if r.text and not is_page_break(r)]
        got = [{"text": r.text, "size": r.font.size.pt if r.font.size else None, "bold": r.bold,
                "italic": r.italic} for r in runs]
        expect = [dict(r, size=float(r["size"]) if r["size"] else None) for r in w["runs"]]
        if got != expect:
            fail("paragraph %d:\n  got    %r\n  wanted %r" % (n + skip, got, expect))
        breaks = [b for b in p._p.iter(qn("w:br")) if b.get(qn("w:type")) == "page"]
        if len(breaks) != w["breaks"]:
            fail("paragraph %d has %d page breaks, wanted %d" % (n + skip, len(breaks), w["breaks"]))
        blips = list(p._p.iter(qn("a:blip")))
        if len(blips) != len(w["pictures"]):
            fail("paragraph %d has %d pictures, wanted %d" % (n + skip, len(blips), len(w["pictures"])))
        for blip, source in zip(blips, w["pictures"]):
            part = document.part.related_parts[blip.get(qn("r:embed"))]
            if part.content_type != "image/x-wmf":
                fail("picture %s stored as %s" % (source, part.content_type))
            local = os.path.join(args.pictures, source.replace("\\", "/").split("/")[-1])
            with open(local, "rb") as f:
                if f.read() != part.blob:
                    fail("picture %s differs from %s" % (part.partname, local))
            pictures_seen.append(source)

    # Links and bookmarks over the whole document.
    body = document.element.body
    bookmarks = [b.get(qn("w:name")) for b in body.iter(qn("w:bookmarkStart"))]
    if len(set(n.upper() for n in bookmarks)) != len(bookmarks):
        fail("bookmark names repeat: %r" % bookmarks)
    anchors = [h.get(qn("w:anchor")) for h in body.iter(qn("w:hyperlink"))]
    for a in anchors:
        if a not in bookmarks:
            fail("the link to %r has no bookmark" % a)
    my_links = sum(1 for line in trace if line.startswith("Hyperlinks.Add "))
    my_pages = sum(1 for line in trace if line == "InsertBreak 7")
    if my_links != my_pages or sum(len(w["pictures"]) for w in want) != my_pages:
        fail("%d links, %d pages, %d pictures" % (my_links, my_pages, len(pictures_seen)))
    # Navigation: the headings in their styles, listed in the table of contents with links to
    # them; the pictures described.
    def text_of(p):
        return "".join(t.text or "" for t in p._p.iter(qn("w:t")))
    def style_of(p):
        return p.style.name if p.style is not None else ""  # None: the document has no default style
    headings = [(style_of(p), text_of(p)) for p in mine if style_of(p).startswith("Heading")]
    levels = [h[0] for h in headings]
    if levels != ["Heading 1"] + ["Heading 2"] * my_pages:
        fail("headings %r, wanted one Heading 1 and %d Heading 2" % (levels, my_pages))
    listed = [text_of(p) for p in contents if text_of(p)]
    if listed != [h[1] for h in headings]:
        fail("the table of contents lists %r, the headings are %r" % (listed, [h[1] for h in headings]))
    for p in contents:
        for h in p._p.iter(qn("w:hyperlink")):
            if h.get(qn("w:anchor")) not in bookmarks:
                fail("a contents entry links to %r, which is no bookmark" % h.get(qn("w:anchor")))
    descriptions = [d.get("descr") for p in mine for d in p._p.iter(qn("wp:docPr"))]
    if len(descriptions) != my_pages or not all(descriptions):
        fail("picture descriptions: %r" % descriptions)
    inline = len(document.inline_shapes)
    print("docx ok: %d paragraphs, %d links, %d page breaks, %d pictures (%d in the document), %d headings listed"
          % (len(mine), my_links, my_pages, len(pictures_seen), inline, len(listed)))


if __name__ == "__main__":
    main()
