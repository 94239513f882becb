#include "dodozed/word/word_export.h"

#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "common/format.h"
#include "common/text.h"
#include "dodozed/core/type_texts.h"

namespace talvo::word {

const char kWordStarted[] = "Word started";
const char kWordAlreadyActive[] = "Word is already active";
const char kWordSubstitute[] = "Word is not installed: the document is written without it";

namespace {

constexpr int kStatusLevel = 3;

bool IsBookmarkChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Stops at the first failed call: every step below is a run of calls on one range.
#define WORD_TRY(call)                                 \
  do {                                                 \
    Status word_try_status = call;                     \
    if (!word_try_status.ok()) return word_try_status; \
  } while (false)

Status FreshRangeAtEnd(WordDocument& doc, std::unique_ptr<WordRange>* range) {
  WORD_TRY(doc.Range(range));
  return (*range)->Collapse(kCollapseEnd);
}

// `own`: the document is written by our own writer, not Word. It gets what its readers need
// to find their way (headings, a table of contents, the title, pictures described) and a
// readable text for a diagram whose name shows nothing; Word is told the same as ever.
Status WriteHeading(WordDocument& doc, const WordExportPlan& plan, bool own) {
  std::unique_ptr<WordRange> r;
  WORD_TRY(FreshRangeAtEnd(doc, &r));
  WORD_TRY(r->SetText("Model " + plan.model_name));
  WORD_TRY(r->SetFontSize(16));
  WORD_TRY(r->SetFontBold(true));
  if (own) WORD_TRY(r->SetStyle(kStyleHeading1));
  WORD_TRY(r->InsertParagraphAfter());
  WORD_TRY(r->Collapse(kCollapseEnd));
  WORD_TRY(r->SetText("Path: " + plan.model_path));
  WORD_TRY(r->SetFontSize(10));
  WORD_TRY(r->SetFontItalic(true));
  WORD_TRY(r->InsertParagraphAfter());
  WORD_TRY(r->Collapse(kCollapseEnd));
  if (own) WORD_TRY(r->AddTableOfContents());
  return r->InsertParagraphAfter();
}

// The name as the document shows it: one that shows nothing (empty, blanks, control
// characters) is the diagram's number, after its type, in a document of our own.
const std::string& ShownName(const WordExportEntry& e, bool own) {
  return own && !HasVisibleText(e.name) ? e.number : e.name;
}

Status WriteListEntry(WordDocument& doc, const WordExportEntry& e, bool own) {
  std::unique_ptr<WordRange> r;
  WORD_TRY(FreshRangeAtEnd(doc, &r));
  WORD_TRY(r->SetText(e.long_type + " "));
  WORD_TRY(r->SetFontBold(false));
  WORD_TRY(r->SetFontSize(10));
  WORD_TRY(r->Collapse(kCollapseEnd));
  WORD_TRY(r->SetText(ShownName(e, own)));
  WORD_TRY(r->SetFontBold(true));
  WORD_TRY(r->AddHyperlink(e.bookmark));
  if (!e.alt_name.empty()) {
    WORD_TRY(r->Collapse(kCollapseEnd));
    WORD_TRY(r->SetText(" (" + e.alt_name + ")"));
    WORD_TRY(r->SetFontBold(false));
  }
  WORD_TRY(r->Collapse(kCollapseEnd));
  return r->InsertParagraphAfter();
}

Status WriteDiagramPage(WordDocument& doc, const WordExportEntry& e, bool own) {
  std::unique_ptr<WordRange> r;
  WORD_TRY(FreshRangeAtEnd(doc, &r));
  WORD_TRY(r->InsertBreak(kPageBreak));
  WORD_TRY(r->Collapse(kCollapseEnd));
  WORD_TRY(r->AddBookmark(e.bookmark));
  WORD_TRY(r->SetText(e.long_type + " "));
  WORD_TRY(r->SetFontSize(14));
  WORD_TRY(r->SetFontBold(true));
  WORD_TRY(r->Collapse(kCollapseEnd));
  WORD_TRY(r->SetText(ShownName(e, own)));
  WORD_TRY(r->SetFontSize(14));
  WORD_TRY(r->SetFontItalic(true));
  if (own) WORD_TRY(r->SetStyle(kStyleHeading2));
  WORD_TRY(r->Collapse(kCollapseEnd));
  WORD_TRY(r->InsertParagraphAfter());
  WORD_TRY(r->Collapse(kCollapseEnd));
  WORD_TRY(r->AddPicture(e.picture));
  if (own) WORD_TRY(r->SetAlternativeText(e.long_type + " " + ShownName(e, own)));
  return Status::Ok();
}

// Steps 4 to 8, after Word was reached and made visible.
Status WriteDocument(WordApplication& app, const WordExportRequest& request, const WordExportPlan& plan, bool own) {
  std::unique_ptr<WordDocument> doc;
  if (request.existing) {
    WORD_TRY(app.OpenDocument(request.document_path, &doc));
  } else {
    WORD_TRY(app.AddDocument(&doc));
  }
  WORD_TRY(app.SetScreenUpdating(false));
  if (own) WORD_TRY(doc->SetTitle("Model " + plan.model_name));
  WORD_TRY(WriteHeading(*doc, plan, own));
  for (const WordExportEntry& e : plan.entries) WORD_TRY(WriteListEntry(*doc, e, own));
  for (const WordExportEntry& e : plan.entries) WORD_TRY(WriteDiagramPage(*doc, e, own));
  return app.Complete();
}

#undef WORD_TRY

}  // namespace

std::vector<const dodozed::TDiagramData*> WordExportDiagrams(const dodozed::TModelData& model) {
  std::vector<const dodozed::TDiagramData*> out;
  for (int32_t i = 1; i <= model.Count(); ++i) {
    const dodozed::TDiagramData* d = model.GetDiagram(i);
    if (d->HasPicture() && d->CompFlag != 0 && d->DiagramType != 15) out.push_back(d);
  }
  return out;
}

std::string BookmarkName(std::string_view short_type, std::string_view name) {
  std::string full = std::string(short_type) + "_" + std::string(name);
  std::string out;
  for (char c : full) {
    if (IsBookmarkChar(c)) out.push_back(c);
    if (out.size() == kMaxBookmarkName) break;
  }
  return out;
}

void MakeBookmarkNamesDistinct(std::vector<std::string>* names) {
  std::unordered_set<std::string> used;          // upper case
  std::unordered_map<std::string, int> next_n;  // upper case name -> the first "_n" not yet found taken
  for (std::string& name : *names) {
    if (name.empty() || !IsAsciiLetter(name[0])) name = ("D" + name).substr(0, kMaxBookmarkName);
    if (used.insert(UpperCase(name)).second) continue;
    // Names only come into use, so what was taken stays taken: the search goes on where it
    // stopped for the same name, and equal names cost no more than distinct ones.
    for (int& n = next_n.emplace(UpperCase(name), 2).first->second;; ++n) {
      std::string suffix = "_" + std::to_string(n);
      std::string candidate = name.substr(0, kMaxBookmarkName - suffix.size()) + suffix;
      if (used.insert(UpperCase(candidate)).second) {
        name = candidate;
        ++n;
        break;
      }
    }
  }
}

bool HasVisibleText(std::string_view text) {
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;  // in code page 1252
    if (c > 0x20 && c != 0x7F && c != 0xA0 && !undefined) return true;
  }
  return false;
}

std::string PictureFile(const std::string& folder, int32_t isn) { return Fmt("%s\\%6.6d.wmf", folder, isn); }

WordExportPlan PlanWordExport(const dodozed::TModelData& model, const std::string& picture_folder) {
  WordExportPlan plan;
  plan.model_name = model.ModelName();
  plan.model_path = model.ModelPath();
  std::vector<WordExportEntry>& entries = plan.entries;
  std::vector<std::string> bookmarks;
  for (const dodozed::TDiagramData* d : WordExportDiagrams(model)) {
    WordExportEntry e;
    e.number = std::to_string(entries.size() + 1);
    e.long_type = d->GetLongTypeName();
    e.name = dodozed::UnderscoreToSpace(d->GetName());
    if (!d->GetAltName().empty()) e.alt_name = dodozed::UnderscoreToSpace(d->GetAltName());
    e.picture = PictureFile(picture_folder, d->ISN);
    bookmarks.push_back(BookmarkName(d->GetShortTypeName(), d->GetName()));
    entries.push_back(std::move(e));
  }
  MakeBookmarkNamesDistinct(&bookmarks);
  for (size_t i = 0; i < entries.size(); ++i) entries[i].bookmark = std::move(bookmarks[i]);
  return plan;
}

Status RunWordExport(const dodozed::TModelData& model, const WordExportRequest& request, WordConnector& word,
                     WordExportUi& ui) {
  ui.BeginWait();
  WordExportPlan plan = PlanWordExport(model, request.picture_folder);

  std::unique_ptr<WordApplication> app;
  WordSession session = WordSession::kStarted;
  Status st = word.Connect(&app, &session);
  if (st.ok() && !app) st = Status::Error("Word could not be reached.");
  if (st.ok()) {
    ui.ShowStatus(session == WordSession::kAlreadyActive ? kWordAlreadyActive
                  : session == WordSession::kStarted     ? kWordStarted
                                                         : kWordSubstitute,
                  kStatusLevel);
    st = app->SetVisible(true);
    if (st.ok()) st = WriteDocument(*app, request, plan, session == WordSession::kSubstitute);
  }

  // Always: screen updating back on, quit a Word that the export started, release it. An
  // error here is reported only when the export itself went through.
  if (app) {
    Status s = app->SetScreenUpdating(true);
    if (st.ok()) st = s;
    if (session != WordSession::kAlreadyActive) {
      s = app->Quit();
      if (st.ok()) st = s;
    }
    app.reset();
  }
  ui.EndWait();
  return st;
}

}  // namespace talvo::word
