// A Word document (.docx, Office Open XML) as the substitute writes it: a new document, or an
// existing one whose content stays as it is while paragraphs are appended at its end (before
// its final section properties). Other parts of an existing package are kept byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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
  enum Kind { kText, kPageBreak, kBookmark, kPicture };
  Kind kind = kText;
  std::string text;  // kText: ANSI text; kBookmark: its name
  RunFormat format;  // kText
  int link = 0;      // kText: number of its hyperlink, 0 for none
  int id = 0;        // kBookmark: bookmark id; kPicture: index into pictures
};

struct DocxParagraph {
  std::vector<DocxItem> items;
};

struct DocxPicture {
  std::string data;       // the WMF file
  std::string file_name;  // as shown in the picture's properties
  WmfSize size;           // as placed
};

/// The largest picture placed on a page (fits A4 and Letter with their usual margins).
constexpr WmfSize kMaxPictureSize{16 * kEmuPerCm, 20 * kEmuPerCm};

class DocxDocument {
 public:
  /// A new, empty document (A4, one section).
  DocxDocument();

  /// Reads an existing document. Refused with a reason: a file that is no .docx (a .doc of
  /// Word 97-2003 among them), a package without a WordprocessingML main part, a damaged one.
  static Status Open(std::string_view bytes, DocxDocument* out);

  /// The appended content: paragraphs in order.
  std::vector<DocxParagraph>& paragraphs() { return paragraphs_; }
  const std::vector<DocxParagraph>& paragraphs() const { return paragraphs_; }

  /// A bookmark of that name (ignoring case) is in the document's earlier content.
  bool HasEarlierBookmark(std::string_view name) const;
  /// A bookmark id not used in the document.
  int NewBookmarkId() { return next_bookmark_id_++; }
  /// Hyperlinks: their anchors (bookmark names), numbered from 1.
  int AddLink(const std::string& anchor);
  const std::string& LinkAnchor(int link) const { return links_[static_cast<size_t>(link - 1)]; }
  /// Adds a WMF picture (placed at its size, shrunk to fit the page); its index.
  Status AddPicture(std::string_view wmf, const std::string& file_name, int* index);
  const std::vector<DocxPicture>& pictures() const { return pictures_; }

  /// The whole package with the appended content.
  Status Save(std::string* bytes) const;

 private:
  std::string ParagraphsXml() const;

  ZipArchive zip_;
  std::string main_part_;     // "word/document.xml"
  std::string document_;      // its text
  size_t insert_at_ = 0;      // where the appended paragraphs go
  bool expand_body_ = false;  // the body is an empty element "<w:body/>"; its "/>" is at insert_at_
  std::string body_qname_;    // its qualified name, for the expansion
  std::string ns_decls_;      // namespace declarations each appended paragraph needs
  std::unordered_set<std::string> earlier_bookmarks_;  // upper case
  int next_bookmark_id_ = 1;
  int next_docpr_id_ = 1;
  std::vector<std::string> links_;
  std::vector<DocxPicture> pictures_;
  std::vector<DocxParagraph> paragraphs_;
};

}  // namespace talvo::word
