#!/usr/bin/env bash
# The Word export headless: `dodozed-cli word` on the sample model and on a model of edge cases.
# The recorder's trace (the sample's equals the expected trace beside this script; Word already
# running; an error in the middle), then the .docx writer: the documents read back by
# python-docx against the calls of the trace, a document appended to (twice, and one made by
# python-docx itself) keeps its earlier content, documents that cannot be opened stay as they
# were, crafted documents (crafted_docs.py) are refused at once or read, a read-only or linked
# target is treated as an editor treats it, and LibreOffice converts the sample document to PDF
# with the headings in its outline, the table of contents first and a page per diagram; PNGs of
# its first two pages stay in OUT.
#   word_test.sh BIN_DIR SOURCE_DIR OUT
set -euo pipefail
bin=$1
src=$2
out=$3
here=$src/dodozed/word/tests
python=/usr/bin/python3
capture=$src/dodozed/samples/nordwind.capture
cli=$bin/dodozed-cli
fail() { echo "FAIL: $*"; exit 1; }

work=$(mktemp -d /tmp/dodozed-word-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"

# --- the recorder
"$cli" word "$capture" --trace "$work/sample.trace" >"$work/out.txt" 2>"$work/err.txt" || fail "sample trace: $(cat "$work/err.txt")"
diff -u "$here/nordwind.trace" "$work/sample.trace" || fail "the sample's trace differs from nordwind.trace"
[ "$(cat "$work/out.txt")" = "status: Word started" ] || fail "status: $(cat "$work/out.txt")"
[ "$(cat "$work/err.txt")" = "MessageBox: TALVO Model Exporter: Export finished" ] || fail "boxes: $(cat "$work/err.txt")"

"$cli" word "$capture" --trace "$work/running.trace" --word-running --existing 'C:\Docs\Report.docx' >"$work/out.txt" 2>/dev/null
[ "$(cat "$work/out.txt")" = "status: Word is already active" ] || fail "status with Word running"
[ "$(sed -n 2p "$work/running.trace")" = 'Documents.Open C:\Docs\Report.docx' ] || fail "Documents.Open"
[ "$(tail -n 2 "$work/running.trace" | tr '\n' ' ')" = "ScreenUpdating=true Release " ] || fail "Word running: $(tail -n 3 "$work/running.trace")"
# Apart from opening the document and quitting, the same calls.
diff <(sed '2d;/^Quit$/d' "$work/sample.trace") <(sed '2d' "$work/running.trace") >/dev/null || fail "the calls differ with Word running"

# An error in the middle: the error box, no "Export finished", and step 9 still runs.
n=$(grep -n '^Bookmarks.Add' "$work/sample.trace" | head -n 1 | cut -d: -f1)
if "$cli" word "$capture" --trace "$work/fail.trace" --fail-at "$n" >/dev/null 2>"$work/err.txt"; then fail "--fail-at reported success"; fi
[ "$(wc -l <"$work/fail.trace")" = $((n + 3)) ] || fail "calls after the failing one: $(tail -n 4 "$work/fail.trace")"
[ "$(tail -n 3 "$work/fail.trace" | tr '\n' ' ')" = "ScreenUpdating=true Quit Release " ] || fail "step 9 after an error"
grep -q '^MessageBox: TALVO Model Exporter: Automation error: the call Bookmarks.Add failed.$' "$work/err.txt" || fail "error box: $(cat "$work/err.txt")"
if grep -q "Export finished" "$work/err.txt"; then fail "\"Export finished\" after an error"; fi

for bad in "" "--trace $work/t --out $work/o.docx" "--out $work/o.docx --fail-at 2" "--trace $work/t --fail-at 0"; do
  # shellcheck disable=SC2086
  if "$cli" word "$capture" $bad >/dev/null 2>&1; then fail "accepted: word CAPTURE $bad"; fi
done

# --- the .docx writer
"$bin/wmfgen" "$capture" "$work/wmf" >/dev/null
"$cli" word "$capture" --out "$out/sample.docx" --pictures "$work/wmf" >"$work/out.txt" 2>"$work/err.txt" ||
  fail "sample document: $(cat "$work/err.txt")"
grep -q "^status: Word is not installed" "$work/out.txt" || fail "status without Word: $(cat "$work/out.txt")"
[ "$(cat "$work/err.txt")" = "MessageBox: TALVO Model Exporter: Export finished" ] || fail "boxes: $(cat "$work/err.txt")"
"$python" "$here/docx_check.py" "$out/sample.docx" "$work/sample.trace" "$work/wmf"

"$python" "$here/edge_capture.py" "$work/edge.capture" 'C:\Models\Edge\WMF'
"$bin/wmfgen" "$work/edge.capture" "$work/edge-wmf" >/dev/null
"$cli" word "$work/edge.capture" --trace "$work/edge.trace" >/dev/null 2>&1
grep -qx 'Text= (OE & <fast>)' "$work/edge.trace" || fail "the alternative name"
grep -qx 'InlineShapes.AddPicture C:\\Models\\Edge\\WMF\\000042.wmf' "$work/edge.trace" || fail "picture of ISN 42"
[ "$(grep '^Bookmarks.Add' "$work/edge.trace" | cut -d' ' -f2 | tr '\n' ' ')" = \
  "BP_Order_Entry CL_KundenGrePreise CL_KundenGrePreise_2 ORG_OrganisationofthenorthernEuropeansal " ] ||
  fail "bookmarks: $(grep '^Bookmarks.Add' "$work/edge.trace")"
"$cli" word "$work/edge.capture" --out "$work/edge.docx" --pictures "$work/edge-wmf" >/dev/null 2>&1
"$python" "$here/docx_check.py" "$work/edge.docx" "$work/edge.trace" "$work/edge-wmf"

# Appending: to the sample document (saved elsewhere, then in place), and to a document that
# python-docx wrote.
"$cli" word "$work/edge.capture" --existing "$out/sample.docx" --out "$work/appended.docx" --pictures "$work/edge-wmf" >/dev/null 2>&1
"$python" "$here/docx_check.py" "$work/appended.docx" "$work/edge.trace" "$work/edge-wmf" --earlier "$out/sample.docx"
cp "$work/appended.docx" "$work/twice.docx"
"$cli" word "$work/edge.capture" --existing "$work/twice.docx" --out "$work/twice.docx" --pictures "$work/edge-wmf" >/dev/null 2>&1
"$python" "$here/docx_check.py" "$work/twice.docx" "$work/edge.trace" "$work/edge-wmf" --earlier "$work/appended.docx"
[ "$(ls "$work" | grep -c '\.tmp$')" = 0 ] || fail "a temporary file stayed"

"$python" - "$work/foreign.docx" <<'EOF'
import sys, docx
d = docx.Document()
d.add_heading("Minutes of the kick-off", 1)
d.add_paragraph("Present: Anna, Jonas.").runs[0].bold = True
d.add_table(rows=2, cols=2).cell(0, 0).text = "cell"
d.add_paragraph("Last line before the export.")
d.save(sys.argv[1])
EOF
cp "$work/foreign.docx" "$work/foreign-before.docx"
"$cli" word "$work/edge.capture" --existing "$work/foreign.docx" --out "$work/foreign.docx" --pictures "$work/edge-wmf" >/dev/null 2>&1
"$python" "$here/docx_check.py" "$work/foreign.docx" "$work/edge.trace" "$work/edge-wmf" --earlier "$work/foreign-before.docx"
"$python" - "$work/foreign-before.docx" "$work/foreign.docx" <<'EOF'
import re, sys, zipfile
a, b = zipfile.ZipFile(sys.argv[1]), zipfile.ZipFile(sys.argv[2])
changed = {"word/document.xml", "word/_rels/document.xml.rels", "[Content_Types].xml"}
# The styles and settings only gain what the appended content needs: the styles of contents
# entries (python-docx's template has the headings already) and the update of fields.
added = {"word/styles.xml": rb'<w:style w:type="paragraph" w:styleId="TOC[12]"><w:name w:val="toc [12]"/>.*?</w:style>',
         "word/settings.xml": rb'<w:updateFields w:val="true"/>'}
for name in a.namelist():
    new = b.read(name)
    if name in added:
        if new == a.read(name):
            sys.exit("FAIL: the part %s did not gain what the appended content needs" % name)
        new = re.sub(added[name], b"", new)
    if name not in changed and a.read(name) != new:
        sys.exit("FAIL: the part %s of the earlier document changed" % name)
if len(b.open("word/document.xml").read()) <= len(a.open("word/document.xml").read()):
    sys.exit("FAIL: nothing appended")
EOF

# Files the writer cannot extend: an error box, the file as it was.
printf '\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1 an old Word file' >"$work/old.doc"
cp "$work/old.doc" "$work/old-before.doc"
if "$cli" word "$capture" --out "$work/old.doc" --existing "$work/old.doc" --pictures "$work/wmf" >/dev/null 2>"$work/err.txt"; then
  fail "a .doc was extended"
fi
grep -q "^MessageBox: TALVO Model Exporter: Word is not installed, and the document .* cannot be opened without it: it is a Word 97-2003 document" \
  "$work/err.txt" || fail "error box for a .doc: $(cat "$work/err.txt")"
cmp "$work/old.doc" "$work/old-before.doc" || fail "the .doc was changed"
# A missing picture: no document at all.
rm "$work/wmf/100110.wmf"
if "$cli" word "$capture" --out "$work/none.docx" --pictures "$work/wmf" >/dev/null 2>"$work/err.txt"; then fail "a missing picture"; fi
[ ! -e "$work/none.docx" ] || fail "a document was written after an error"

"$bin/wmfgen" "$capture" "$work/wmf-all" >/dev/null  # all of them again
# Crafted documents: the hostile ones are refused at once (the time limit only catches a hang;
# the sanitizers slow everything) without holding what they unpack to, and stay as they were;
# the valid ones of unusual shape are read and extended.
"$python" "$here/crafted_docs.py" "$work/crafted"
while IFS=$'\t' read -r name outcome text; do
  doc=$work/crafted/$name.docx
  cp "$doc" "$work/crafted/before.docx"
  rc=0
  # (The address sanitizer keeps freed memory for a while; with a small quarantine the peak is
  # what the program holds.)
  ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=16 \
    /usr/bin/time -f %M -o "$work/rss.txt" timeout 60 "$cli" word "$capture" --existing "$doc" --out "$doc" \
    --pictures "$work/wmf-all" >/dev/null 2>"$work/err.txt" || rc=$?
  [ "$rc" != 124 ] || fail "$name: no answer within 60 s"
  if [ "$outcome" = refused ]; then
    [ "$rc" = 1 ] || fail "$name was not refused: $(cat "$work/err.txt")"
    grep -qF "$text" "$work/err.txt" || fail "$name: $(cat "$work/err.txt")"
    cmp -s "$doc" "$work/crafted/before.docx" || fail "$name was changed"
  else
    [ "$rc" = 0 ] || fail "$name was not read: $(cat "$work/err.txt")"
    if [ "$text" = word/document.xml ]; then
      "$python" "$here/docx_check.py" "$doc" "$work/sample.trace" "$work/wmf-all" --earlier "$work/crafted/before.docx" \
        >/dev/null || fail "$name as extended"
    else  # another main part: what was appended to it
      "$python" -c 'import sys, zipfile; sys.exit(b"Model Nordwind Trading" not in zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]))' \
        "$doc" "$text" || fail "$name as extended"
    fi
  fi
  # Hundreds of megabytes unpacked must not be held (the sanitizers' own share stays below this).
  [ "$(tail -n 1 "$work/rss.txt")" -lt 250000 ] || fail "$name took $(tail -n 1 "$work/rss.txt") KB"
done <"$work/crafted/cases.txt"
# Ids past the largest signed 32-bit number, and never a negative one.
"$python" "$here/crafted_docs.py" --check-ids "$work/crafted/bookmark-id-2147483647.docx" \
  "$work/crafted/docpr-id-2147483647.docx" || fail "ids after 2147483647"

# A read-only document is refused as a target and stays as it was; a link is written through
# to the document it leads to, which keeps its mode and group.
cp "$out/sample.docx" "$work/ro.docx"
chmod 444 "$work/ro.docx"
if "$cli" word "$capture" --out "$work/ro.docx" --pictures "$work/wmf-all" >/dev/null 2>"$work/err.txt"; then
  fail "a read-only target was replaced"
fi
grep -q "read-only" "$work/err.txt" || fail "read-only target: $(cat "$work/err.txt")"
cmp -s "$work/ro.docx" "$out/sample.docx" || fail "the read-only document changed"
[ "$(stat -c %a "$work/ro.docx")" = 444 ] || fail "the read-only document's mode changed"
mkdir -p "$work/real"
cp "$out/sample.docx" "$work/real/target.docx"
chmod 640 "$work/real/target.docx"
group=$(id -gn)
if getent group adm >/dev/null && chgrp adm "$work/real/target.docx" 2>/dev/null; then group=adm; fi
ln -s real/target.docx "$work/link.docx"
"$cli" word "$capture" --existing "$work/link.docx" --out "$work/link.docx" --pictures "$work/wmf-all" >/dev/null \
  2>"$work/err.txt" || fail "through a link: $(cat "$work/err.txt")"
[ -L "$work/link.docx" ] || fail "the link was replaced by a file"
[ "$(stat -c '%a %G' "$work/real/target.docx")" = "640 $group" ] ||
  fail "the target's mode or group changed: $(stat -c '%a %G' "$work/real/target.docx")"
"$python" "$here/docx_check.py" "$work/real/target.docx" "$work/sample.trace" "$work/wmf-all" --earlier "$out/sample.docx" \
  >/dev/null || fail "the document behind the link"
[ "$(find "$work" -name '*.tmp' | wc -l)" = 0 ] || fail "a temporary file stayed"

# --- LibreOffice: the sample document as PDF. Its outline holds the model's heading and below
# it one heading per diagram, each on a page of its own up to the last; the first page shows
# the table of contents (the headings' texts).
diagrams=$(grep -c '^InsertBreak 7$' "$work/sample.trace")
mkdir -p "$work/lo-home"
HOME=$work/lo-home timeout 300 soffice --headless --norestore --convert-to pdf --outdir "$work" "$out/sample.docx" \
  >"$work/lo.txt" 2>&1 || { cat "$work/lo.txt"; fail "LibreOffice could not convert the document"; }
[ -s "$work/sample.pdf" ] || { cat "$work/lo.txt"; fail "no PDF"; }
pages=$(pdfinfo "$work/sample.pdf" | sed -n 's/^Pages: *//p')
pdftohtml -xml -i -stdout "$work/sample.pdf" >"$work/sample.xml"
"$python" "$here/pdf_outline.py" "$work/sample.xml" "Model Nordwind Trading" "$diagrams" "$pages" ||
  fail "the navigation LibreOffice sees"
first=$((pages - diagrams + 1))
# The first diagram's page: its heading, and its picture (whose title says the same) below it.
[ "$(pdftotext -f $first -l $first "$work/sample.pdf" - | grep -c "^Business Model Nordwind Trading$")" = 2 ] ||
  fail "page $first is not the first diagram's with its picture"
pdftoppm -png -r 50 -f 1 -l 2 "$work/sample.pdf" "$out/sample-page"
cp "$work/sample.pdf" "$out/"
echo "dodozed word: ok (the sample document and its first pages are in $out)"
