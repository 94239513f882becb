#!/usr/bin/python3
"""Writes existing documents for the Word export's .docx writer to extend: hostile ones that it
must refuse quickly, leaving them as they were, and valid ones of unusual shape that it must
read. Each is made here from nothing; none is stored.

  crafted_docs.py OUTDIR [--small]
  crafted_docs.py --check-ids DOCX...

Writes OUTDIR/NAME.docx for every case and OUTDIR/cases.txt with one line per case:
NAME<TAB>refused|read<TAB>a part of the error text (refused) or the main part's name (read).
--small makes the same cases at a size for fuzzing seeds (a few kilobytes each).
--check-ids: documents extended after an id of 2147483647 have ids past it, none negative.
"""
import os
import re
import struct
import sys
import zipfile
import zlib

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL_DOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument"
STRICT_REL_DOC = "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument"
STRICT_W = "http://purl.oclc.org/ooxml/wordprocessingml/main"
MAIN_TYPE = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"


def types(main="/word/document.xml"):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            '<Default Extension="xml" ContentType="application/xml"/>'
            '<Override PartName="%s" ContentType="%s"/></Types>' % (main, MAIN_TYPE))


def package_rels(target, rel_type=REL_DOC):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="%s" Target="%s"/></Relationships>' % (rel_type, target))


def document(body, ns=W, extra=""):
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:document xmlns:w="%s" xmlns:r="%s"%s><w:body>%s'
            '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1417" w:right="1417" w:bottom="1134" w:left="1417"/></w:sectPr>'
            '</w:body></w:document>' % (ns, R, extra, body))


def paragraph(text):
    return "<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % text


class Zip:
    """A zip archive written by hand, so that its records can say what they like."""

    def __init__(self):
        self.data = b""
        self.central = []  # (name, method, crc, csize, size, offset)

    def add(self, name, content, deflate=True, crc=None):
        raw = content.encode() if isinstance(content, str) else content
        packed = raw
        method = 0
        if deflate:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = c.compress(raw) + c.flush()
            method = 8
        crc = zlib.crc32(raw) if crc is None else crc
        n = name.encode()
        offset = len(self.data)
        self.data += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, method, 0, 0x21, crc, len(packed), len(raw),
                                 len(n), 0) + n + packed
        self.central.append((n, method, crc, len(packed), len(raw), offset))
        return len(self.central) - 1

    def add_repeated(self, name, head, unit, count, tail):
        """A deflated part of head, count times unit and tail, packed as it is made."""
        c = zlib.compressobj(9, zlib.DEFLATED, -15)
        packed, crc = [c.compress(head)], zlib.crc32(head)
        block = unit * max(1, (1 << 20) // len(unit))
        per_block = len(block) // len(unit)
        for done in range(0, count, per_block):
            piece = block if count - done >= per_block else unit * (count - done)
            crc = zlib.crc32(piece, crc)
            packed.append(c.compress(piece))
        crc = zlib.crc32(tail, crc)
        packed += [c.compress(tail), c.flush()]
        packed = b"".join(packed)
        n = name.encode()
        size = len(head) + len(unit) * count + len(tail)
        offset = len(self.data)
        self.data += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0x21, crc, len(packed), size, len(n),
                                 0) + n + packed
        self.central.append((n, 8, crc, len(packed), size, offset))

    def alias(self, entry, name):
        """Another directory entry for the data of an earlier one."""
        _, method, crc, csize, size, offset = self.central[entry]
        self.central.append((name.encode(), method, crc, csize, size, offset))

    def bytes(self):
        cd = b""
        for n, method, crc, csize, size, offset in self.central:
            cd += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, method, 0, 0x21, crc, csize, size, len(n),
                              0, 0, 0, 0, 0, offset) + n
        return self.data + cd + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(self.central), len(self.central),
                                            len(cd), len(self.data), 0)


def plain(main_xml, main="word/document.xml", target=None, rel_type=REL_DOC, extra=()):
    z = Zip()
    z.add("[Content_Types].xml", types("/" + main))
    z.add("_rels/.rels", package_rels(target if target is not None else main, rel_type))
    z.add(main, main_xml)
    for name, content in extra:
        z.add(name, content)
    return z


def cases(small):
    # Elements nested inside each other, each declaring a namespace prefix of its own.
    levels = 2000 if small else 1000000
    nested = ('<w:document xmlns:w="%s"><w:body>' % W) + '<w:p xmlns:p0="urn:x">' * levels
    yield "nested-prefixes", "refused", "levels deep", plain(nested)

    # Hundreds of megabytes of open elements that never close.
    opens = 2000 if small else 250 * 1024 * 1024 // 5
    yield "deep-nesting", "refused", "levels deep", plain(document("<w:a>" * opens))

    # One element with millions of attributes, and many elements each declaring a prefix of its
    # own: what the scanner keeps must not grow with them.
    head = ('<w:document xmlns:w="%s"><w:body><w:p' % W).encode()
    z = Zip()
    z.add("[Content_Types].xml", types())
    z.add("_rels/.rels", package_rels("word/document.xml"))
    z.add_repeated("word/document.xml", head, b' a=""', 2000 if small else 4000000, b"/></w:body></w:document>")
    yield "many-attributes", "refused", "more than 1024 attributes", z
    # (Its main part has a name of its own: the test then looks for the appended text alone,
    # without reading all of the document.)
    prefixes = "".join('<w:p xmlns:q%d="urn:x"/>' % i for i in range(200 if small else 1500000))
    yield "many-prefixes", "read", "word/prefixes.xml", plain(document(prefixes), main="word/prefixes.xml")

    # A main part and relationships that are each within bounds, but not together.
    if not small:
        z = Zip()
        z.add("[Content_Types].xml", types())
        z.add("_rels/.rels", package_rels("word/document.xml"))
        z.add_repeated("word/document.xml", ('<w:document xmlns:w="%s"><w:body>' % W).encode(), b" ", 130 << 20,
                       b"</w:body></w:document>")
        z.add_repeated("word/_rels/document.xml.rels", package_rels("").encode()[:-len("</Relationships>")], b" ",
                       130 << 20, b"</Relationships>")
        yield "parts-past-256-mb", "refused", "parts read with it unpack to more than 256 MB", z

    # Many directory entries for the data of one stored part.
    z = plain(document(paragraph("shared data")))
    blob = z.add("media/blob.bin", b"\0" * (4096 if small else 1 << 20), deflate=False)
    for i in range(8 if small else 1000):
        z.alias(blob, "media/copy%d.bin" % i)
    yield "overlapping-entries", "refused", "overlap", z

    # A directory entry for data inside the directory itself.
    z = plain(document(paragraph("x")))
    z.central.append((b"media/cd.bin", 0, 0, 46, 46, len(z.data)))
    yield "entry-in-directory", "refused", "container is damaged", z

    # The largest ids a signed 32-bit number holds, and the largest of all.
    big = '<w:bookmarkStart w:id="2147483647" w:name="Old"/><w:bookmarkEnd w:id="2147483647"/>'
    yield "bookmark-id-2147483647", "read", "word/document.xml", plain(document(paragraph("ids") + big))
    pic = ('<w:p><w:r><w:drawing><wp:inline xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/'
           'wordprocessingDrawing"><wp:extent cx="1" cy="1"/><wp:docPr id="%s" name="P"/></wp:inline>'
           '</w:drawing></w:r></w:p>')
    yield "docpr-id-2147483647", "read", "word/document.xml", plain(document(pic % "2147483647"))
    yield "docpr-id-4294967295", "refused", "no free", plain(document(pic % "4294967295"))
    full = '<w:bookmarkStart w:id="4294967295" w:name="Last"/><w:bookmarkEnd w:id="4294967295"/>'
    yield "bookmark-id-4294967295", "refused", "no free", plain(document(paragraph("ids") + full))

    # A part whose checksum does not match its data.
    z = plain(document(paragraph("x")))
    z.add("word/styles.xml", '<w:styles xmlns:w="%s"/>' % W, crc=0x12345678)
    yield "damaged-part", "refused", "checksum", z

    # Valid documents of less usual shape.
    yield "dot-target", "read", "word/document.xml", plain(document(paragraph("dot")), target="./word/document.xml")
    yield "space-target", "read", "word/main document.xml", plain(
        document(paragraph("space")), main="word/main document.xml", target="word/main%20document.xml")
    yield "strict", "refused", "Strict Open XML is not supported", plain(
        document(paragraph("strict"), ns=STRICT_W), rel_type=STRICT_REL_DOC)


def check_ids(paths):
    for path in paths:
        with zipfile.ZipFile(path) as z:
            main = z.read("word/document.xml").decode()
        ids = [int(i) for i in re.findall(r'(?: w:id|<wp:docPr id)="(-?\d+)"', main)]
        if not ids or min(ids) < 0 or max(ids) <= 2147483647:
            sys.exit("FAIL: ids in %s: %r" % (path, ids[:8]))


def main():
    if sys.argv[1] == "--check-ids":
        check_ids(sys.argv[2:])
        return
    out = sys.argv[1]
    small = "--small" in sys.argv[2:]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "cases.txt"), "w") as listing:
        for name, outcome, text, z in cases(small):
            with open(os.path.join(out, name + ".docx"), "wb") as f:
                f.write(z.bytes())
            listing.write("%s\t%s\t%s\n" % (name, outcome, text))


if __name__ == "__main__":
    main()
