// A Word document (.docx, Office Open XML) as the substitute writes it: a new document, or an
// existing one whose content stays as it is while paragraphs are appended at its end (before
// its final section properties). Other parts of an existing package are kept byte for byte,
// except where the appended content needs more of them: its heading and contents styles, the
// setting that has Word update the table of contents when it opens the document, and the
// relationships and content types of the pictures.
//
// Memory: the existing file is held once (unchanged parts are written from it), its main part
// once more unpacked, pictures and the new main part packed; the main part is read while it
// unpacks, so that a hostile one is refused before it is all there.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/status.h"
#include "dodozed/word/wmf.h"
#include "dodozed/word/zip.h"

namespace talvo::word {

/// Run formatting as set: -1 not set (the paragraph's style decides), else off or on.
struct RunFormat {
  int bold = -1;
  int italic = -1;
  int half_points = 0;  // 0: not set
};

struct DocxItem {
  enum Kind { kText, kPageBreak, kBookmark, kPicture, kContents };
  Kind kind = kText;
  std::string text;  // kText: ANSI text; kBookmark: its name; kPicture: its description (ANSI)
  RunFormat format;  // kText
  int link = 0;      // kText: number of its hyperlink, 0 for none
  uint32_t id = 0;   // kBookmark: bookmark id; kPicture: index into pictures
};

struct DocxParagraph {
  int heading = 0;  // 1 or 2: a heading of that level (Heading 1, Heading 2); 0: none
  std::string toc_bookmark;  // a heading's hidden bookmark, the target of its contents entry
  uint32_t toc_bookmark_id = 0;
  std::vector<DocxItem> items;
};

struct DocxPicture {
  ZipEntry packed;        // the WMF file; named when the document is saved
  std::string file_name;  // as shown in the picture's properties
  WmfSize size;           // as placed
};

/// The page of a section, in twentieths of a point.
struct DocxPage {
  int64_t width = 0, height = 0;  // the text area (one column)
};

class DocxDocument {
 public:
  /// A new, empty document (A4, one section, page numbers in its footer).
  DocxDocument();

  /// Reads an existing document. Refused with a reason: a file that is no .docx (a .doc of
  /// Word 97-2003 among them), a package without a WordprocessingML main part, Strict Open
  /// XML, a damaged one (any part whose data do not match their checksum, relationships that
  /// give the content types or relationships as its styles or settings), one whose XML goes
  /// past the scanner's bounds, one whose main part with the parts read beside it (its
  /// relationships, styles, settings, content types) unpacks to more than one part may.
  static Status Open(std::string bytes, DocxDocument* out);

  /// The appended content: paragraphs in order.
  std::vector<DocxParagraph>& paragraphs() { return paragraphs_; }
  const std::vector<DocxParagraph>& paragraphs() const { return paragraphs_; }

  /// A bookmark of that name (ignoring case) is in the document's earlier content.
  bool HasEarlierBookmark(std::string_view name) const;
  /// A bookmark id the document does not use yet; an error when none is left.
  Status NewBookmarkId(uint32_t* id);
  /// Makes the paragraph a heading of level 1 or 2, listed in the table of contents.
  Status MarkHeading(DocxParagraph* paragraph, int level);
  /// Hyperlinks: their anchors (bookmark names), numbered from 1.
  int AddLink(const std::string& anchor);
  const std::string& LinkAnchor(int link) const { return links_[static_cast<size_t>(link - 1)]; }
  /// Adds a WMF picture (placed at its size, shrunk to fit the page); its index.
  Status AddPicture(std::string_view wmf, const std::string& file_name, uint32_t* index);
  const std::vector<DocxPicture>& pictures() const { return pictures_; }
  /// The text area of the document's last section, where the appended content goes.
  const DocxPage& page() const { return page_; }
  /// The largest picture placed: the text area less the room of a heading above it.
  WmfSize MaxPictureSize() const;
  /// The title and author of a new document (an existing one keeps its own).
  void SetProperties(std::string title, std::string creator);

  /// The whole package with the appended content, in pieces.
  Status Save(const ByteSink& sink) const;
  Status Save(std::string* bytes) const;

 private:
  struct Existing {};
  explicit DocxDocument(Existing) : new_(false) {}
  Status PackMainPart(const std::unordered_map<int, std::string>& style_ids,
                      const std::vector<std::string>& picture_rels, ZipEntry* entry) const;
  std::string ParagraphXml(const DocxParagraph& p, const std::unordered_map<int, std::string>& style_ids,
                           const std::vector<std::string>& picture_rels, uint64_t* docpr) const;
  std::string ContentsXml(const std::unordered_map<int, std::string>& style_ids) const;

  bool new_ = true;
  ZipArchive zip_;
  std::string main_part_;     // "word/document.xml"
  std::string document_;      // its text
  size_t insert_at_ = 0;      // where the appended paragraphs go
  bool expand_body_ = false;  // the body is an empty element "<w:body/>"; its "/>" is at insert_at_
  std::string body_qname_;    // its qualified name, for the expansion
  std::string ns_decls_;      // namespace declarations each appended paragraph needs
  std::unordered_set<std::string> earlier_bookmarks_;  // upper case
  uint64_t next_bookmark_id_ = 1;
  uint64_t next_docpr_id_ = 1;
  DocxPage page_;

  // The main part's relationships: the part, its text, ids in use, the styles and settings.
  std::string rels_part_;
  std::string rels_;
  std::unordered_set<std::string> rel_ids_;
  std::string styles_part_, settings_part_;
  bool update_fields_ = false;               // the settings have Word update fields on opening
  std::unordered_map<std::string, std::string> builtin_styles_;  // lower-case name -> style id
  std::unordered_set<std::string> style_ids_;                     // upper case
  std::string default_style_;                                     // id of the default paragraph style

  std::string title_, creator_;
  std::vector<std::string> links_;
  std::vector<DocxPicture> pictures_;
  std::vector<DocxParagraph> paragraphs_;
  uint64_t next_toc_ = 1;
};

}  // namespace talvo::word
