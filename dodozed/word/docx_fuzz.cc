// libFuzzer target: existing documents as the .docx writer finds them. Input that begins with
// "<" is the main part of a package made around it (so the XML is reached past the container's
// checksums); anything else is the whole file. Whatever opens must take appended content (a
// heading, a picture, a table of contents) and save to a document that opens again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dodozed/word/docx.h"
#include "dodozed/word/zip.h"

namespace {

std::string Package(const std::string& main) {
  talvo::word::ZipArchive z;
  z.Put("[Content_Types].xml", "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
  z.Put("_rels/.rels",
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
        "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"word/document.xml\"/></Relationships>");
  z.Put("word/document.xml", main);
  std::string out;
  z.Write(&out);
  return out;
}

// A placeable metafile of 1 x 1 inch holding only its end record.
const char kWmf[] =
    "\xD7\xCD\xC6\x9A\0\0\0\0\0\0\xA0\x05\xA0\x05\xA0\x05\0\0\0\0\0\0"
    "\x01\0\x09\0\0\x03\x0c\0\0\0\0\0\x03\0\0\0\0\0\x03\0\0\0\0\0";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  std::string bytes = !input.empty() && input[0] == '<' ? Package(input) : input;
  talvo::word::DocxDocument doc;
  if (!talvo::word::DocxDocument::Open(bytes, &doc).ok()) return 0;
  talvo::word::DocxParagraph p;
  talvo::word::DocxItem text;
  text.text = "Model <&>";
  text.link = doc.AddLink("BP_X");
  p.items.push_back(text);
  talvo::word::DocxItem mark;
  mark.kind = talvo::word::DocxItem::kBookmark;
  mark.text = "BP_X";
  if (!doc.NewBookmarkId(&mark.id).ok()) return 0;  // every id taken
  p.items.push_back(mark);
  talvo::word::DocxItem pic;
  pic.kind = talvo::word::DocxItem::kPicture;
  if (!doc.AddPicture(std::string(kWmf, sizeof kWmf - 1), "x.wmf", &pic.id).ok()) return 0;  // every id taken
  p.items.push_back(pic);
  // A heading, listed in a table of contents: the styles and settings of the document take
  // what they need.
  if (!doc.MarkHeading(&p, 2).ok()) return 0;
  doc.paragraphs().push_back(p);
  talvo::word::DocxParagraph contents;
  contents.items.emplace_back();
  contents.items.back().kind = talvo::word::DocxItem::kContents;
  doc.paragraphs().push_back(contents);
  std::string saved;
  if (!doc.Save(&saved).ok()) return 0;  // e.g. relationships that cannot take more
  talvo::word::DocxDocument again;
  if (!talvo::word::DocxDocument::Open(saved, &again).ok()) std::abort();
  return 0;
}
