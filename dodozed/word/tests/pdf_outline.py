#!/usr/bin/python3
"""Checks the navigation of a Word document as LibreOffice converted it to PDF, read from
`pdftohtml -xml` of that PDF: the outline holds the model's heading alone at its first level
and below it one heading per diagram, each on a page of its own, the last on the last page;
the first page shows the table of contents, every diagram heading's text.

  pdf_outline.py PDF.xml MODEL_HEADING DIAGRAMS PAGES
"""
import sys
import xml.etree.ElementTree as ET


def main():
    root = ET.parse(sys.argv[1]).getroot()
    heading, diagrams, pages = sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
    top = root.find("outline")
    if top is None:
        sys.exit("FAIL: the PDF has no outline")
    items = [i.text for i in top.findall("item")]
    if items != [heading]:
        sys.exit("FAIL: the outline's first level is %r" % items)
    below = top.find("outline")
    inner = below.findall("item") if below is not None else []
    at = [int(i.get("page")) for i in inner]
    if len(inner) != diagrams or at != list(range(pages - diagrams + 1, pages + 1)):
        sys.exit("FAIL: diagram headings on pages %r of %d, for %d diagrams" % (at, pages, diagrams))
    first = " ".join("".join(t.itertext()) for t in root.find("page").iter("text"))
    for i in inner:
        if i.text not in first:
            sys.exit("FAIL: the table of contents on page 1 lacks %r" % i.text)
    print("outline ok: %s with %d diagram headings, table of contents on page 1" % (heading, diagrams))


if __name__ == "__main__":
    main()
