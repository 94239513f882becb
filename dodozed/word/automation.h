// The part of Word's object model that the Word export drives, as a small interface. Word itself
// (late bound through IDispatch on Windows), our own .docx writer where Word is absent, and a
// recorder for tests stand behind it. Every call answers a Status: an automation error is a
// value here; the export decides what follows it.
#pragma once

#include <memory>
#include <string>

#include "common/status.h"

namespace talvo::word {

/// Arguments the export passes (Word's own numbers).
enum : int {
  kCollapseEnd = 0,     // wdCollapseEnd
  kPageBreak = 7,       // wdPageBreak
  kStyleHeading1 = -2,  // wdStyleHeading1
  kStyleHeading2 = -3,  // wdStyleHeading2
};

/// A range of a document: Word's Range object with the members the export uses.
class WordRange {
 public:
  virtual ~WordRange() = default;
  virtual Status Collapse(int direction) = 0;
  virtual Status InsertBreak(int kind) = 0;
  virtual Status InsertParagraphAfter() = 0;
  /// Range.Text := text (8-bit ANSI text).
  virtual Status SetText(const std::string& text) = 0;
  virtual Status SetFontSize(int points) = 0;
  virtual Status SetFontBold(bool on) = 0;
  virtual Status SetFontItalic(bool on) = 0;
  /// Range.Hyperlinks.Add with this range as the anchor and `sub_address` (a bookmark name);
  /// the other arguments left out.
  virtual Status AddHyperlink(const std::string& sub_address) = 0;
  /// Range.Bookmarks.Add(name).
  virtual Status AddBookmark(const std::string& name) = 0;
  /// Range.InlineShapes.AddPicture(file), the other arguments left out.
  virtual Status AddPicture(const std::string& file) = 0;

  // Word is driven with the calls above alone. The ones below are asked only of a back end
  // that writes the document itself, for the readers of that document (its navigation and
  // contents); a back end that has no use for them leaves them.

  /// Range.Style := a built-in style (kStyleHeading1, kStyleHeading2) for the range's paragraph.
  virtual Status SetStyle(int builtin_style) {
    (void)builtin_style;
    return Status::Ok();
  }
  /// Document.TablesOfContents.Add(range): a table of contents of the headings at the range,
  /// which then lies after it.
  virtual Status AddTableOfContents() { return Status::Ok(); }
  /// Range.InlineShapes(1).AlternativeText := text, for the picture the range holds.
  virtual Status SetAlternativeText(const std::string& text) {
    (void)text;
    return Status::Ok();
  }
};

class WordDocument {
 public:
  virtual ~WordDocument() = default;
  /// Document.Range: a new range over the whole document.
  virtual Status Range(std::unique_ptr<WordRange>* range) = 0;
  /// Document.BuiltInDocumentProperties("Title") := title; as the ones of WordRange above,
  /// only for a back end that writes the document itself.
  virtual Status SetTitle(const std::string& title) {
    (void)title;
    return Status::Ok();
  }
};

/// Word's Application object. Destroying it releases the application.
class WordApplication {
 public:
  virtual ~WordApplication() = default;
  virtual Status SetVisible(bool on) = 0;
  virtual Status SetScreenUpdating(bool on) = 0;
  /// Documents.Add.
  virtual Status AddDocument(std::unique_ptr<WordDocument>* doc) = 0;
  /// Documents.Open(path).
  virtual Status OpenDocument(const std::string& path, std::unique_ptr<WordDocument>* doc) = 0;
  virtual Status Quit() = 0;
  /// The export has written everything. Word keeps its documents open for the user and does
  /// nothing here; a back end that keeps the document itself stores it now.
  virtual Status Complete() { return Status::Ok(); }
};

/// How the application was reached.
enum class WordSession {
  kStarted,        // a new Word was started (it quits at the end)
  kAlreadyActive,  // attached to a Word the user was running (it stays)
  kSubstitute,     // Word is not installed: our own document writer
};

class WordConnector {
 public:
  virtual ~WordConnector() = default;
  /// Attaches to the running Word or starts one.
  virtual Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) = 0;
};

}  // namespace talvo::word
