/*
 * Writes the export into a .docx file when Word is unavailable, answering the part of the
 * automation interface the export uses. SubstituteWord::Connect hands out an application, and
 * AddDocument or OpenDocument creates the single DocxDocument held in the shared State. Documents
 * give ranges, and ranges add text, breaks, bookmarks, links, pictures, headings and a contents
 * item, but only at the document's end. A version counter in State, copied into each range,
 * detects ranges overtaken by later additions. Complete saves through SaveReplacing, which writes
 * a numbered temp file and renames it over the target.
 */
#include "dodozed/word/substitute.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "common/text.h"
#include "dodozed/core/main_form.h"
#include "dodozed/word/docx.h"

namespace talvo::word {

struct SubstituteWord::State {
  State(FileSystem& f, std::string s) : fs(f), save_as(std::move(s)) {}
  FileSystem& fs;
  std::string save_as;
  std::unique_ptr<DocxDocument> doc;
  // The file Complete writes to: save_as when it is set, otherwise the opened path.
  std::string target;
  // Set only after a successful save.
  std::string saved_to;
  uint64_t version = 0;                                         // counts additions at the document's end
  std::unordered_map<std::string, std::string> bookmark_names;  // upper-case request -> name used
  std::unordered_set<std::string> taken;                        // upper case: names given out
  std::unordered_map<std::string, int> next_suffix;             // upper-case request -> next "_n" to try
  std::unordered_set<std::string> placed;                       // upper case: bookmarks in the content
};

namespace {

using State = SubstituteWord::State;

Status Unsupported(const std::string& what) {
  return Status::Error("Without Word the document cannot be written this way (" + what + ").");
}

// Accepts 1 to 40 ASCII letters, digits and underscores that start with a letter: Order_1 passes,
// while 1st and a-b fail.
bool ValidBookmarkName(const std::string& name) {
  if (name.empty() || name.size() > 40) return false;
  char c0 = name[0];
  if (!((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The name a requested bookmark name gets in this document: itself, unless the earlier content
// (or another requested name) has it already.
std::string ResolveBookmark(State& s, const std::string& requested) {
  std::string key = UpperCase(requested);
  // A repeated request, in any letter case, maps to the same name, so a link and its bookmark
  // agree whichever comes first.
  auto it = s.bookmark_names.find(key);
  if (it != s.bookmark_names.end()) return it->second;
  std::string name = requested;
  // A name is free when HasEarlierBookmark does not report it and no name already handed out
  // matches it ignoring case.
  auto free = [&](const std::string& n) { return !s.doc->HasEarlierBookmark(n) && !s.taken.count(UpperCase(n)); };
  if (!free(name)) {
    // Suffixes already found taken are not tried again: equal requests stay linear.
    int& n = s.next_suffix.emplace(key, 2).first->second;
    do {
      std::string suffix = "_" + std::to_string(n++);
      // The request is cut so that name plus suffix fit 40 characters: a 40-character request with
      // _2 keeps its first 38 characters.
      name = requested.substr(0, 40 - std::min<size_t>(40, suffix.size())) + suffix;
    } while (!free(name));
  }
  s.taken.insert(UpperCase(name));
  s.bookmark_names[key] = name;
  return name;
}

class SubstituteRange : public WordRange {
 public:
  explicit SubstituteRange(std::shared_ptr<State> s) : s_(std::move(s)) {}

  // Only collapsing to the end is supported. The whole-document range from Range() may always
  // collapse, but a narrowed range must still be current.
  Status Collapse(int direction) override {
    if (direction != kCollapseEnd) return Unsupported("Collapse " + std::to_string(direction));
    if (!whole_) {
      Status st = Current();
      if (!st.ok()) return st;
    }
    std::vector<DocxParagraph>& paras = s_->doc->paragraphs();
    // An empty document gets a first paragraph for the range to point into, and the version moves
    // on, so other ranges turn stale.
    if (paras.empty()) {
      paras.emplace_back();
      ++s_->version;
    }
    whole_ = false;
    para_mark_ = false;
    para_ = paras.size() - 1;
    // The range becomes the empty point after the last item of the last paragraph.
    first_ = end_ = paras[para_].items.size();
    version_ = s_->version;
    return Status::Ok();
  }

  Status InsertBreak(int kind) override {
    if (kind != kPageBreak) return Unsupported("InsertBreak " + std::to_string(kind));
    Status st = AtEnd("InsertBreak");
    if (!st.ok()) return st;
    // A page break after content begins a paragraph of its own: readers other than Word move a
    // whole paragraph with a break inside it to the next page.
    if (!Items().empty()) {
      s_->doc->paragraphs().emplace_back();
      para_ = s_->doc->paragraphs().size() - 1;
      // The new paragraph is empty, so the range points at its start.
      first_ = end_ = 0;
    }
    DocxItem item;
    item.kind = DocxItem::kPageBreak;
    Append(std::move(item));
    return Status::Ok();
  }

  Status InsertParagraphAfter() override {
    Status st = Tail("InsertParagraphAfter");
    if (!st.ok()) return st;
    s_->doc->paragraphs().emplace_back();
    // The range now covers its paragraph's mark, so AtEnd refuses additions until the next
    // Collapse moves the range into the new empty paragraph.
    para_mark_ = true;
    version_ = ++s_->version;
    return Status::Ok();
  }

  Status SetText(const std::string& text) override {
    Status st = AtEnd("Text");
    if (!st.ok()) return st;
    // Empty text adds no item and leaves the version unchanged.
    if (text.empty()) return Status::Ok();
    DocxItem item;
    item.text = text;
    item.format = InheritedFormat();
    Append(std::move(item));
    return Status::Ok();
  }

  Status SetFontSize(int points) override {
    if (points < 1 || points > 1638)
      return Status::Error("The font size " + std::to_string(points) + " is out of range.");
    // Sizes are stored in half points, so 12 becomes 24. Format touches only text items inside the
    // range.
    return Format("Font.Size", [points](RunFormat& f) { f.half_points = points * 2; });
  }
  Status SetFontBold(bool on) override {
    return Format("Font.Bold", [on](RunFormat& f) { f.bold = on ? 1 : 0; });
  }
  Status SetFontItalic(bool on) override {
    return Format("Font.Italic", [on](RunFormat& f) { f.italic = on ? 1 : 0; });
  }

  Status AddHyperlink(const std::string& sub_address) override {
    Status st = Tail("Hyperlinks.Add");
    if (!st.ok()) return st;
    if (!ValidBookmarkName(sub_address))
      return Status::Error("Bad bookmark name \"" + sub_address + "\" for a hyperlink.");
    std::vector<DocxItem>& items = Items();
    bool has_text = false;
    // The range has link text only when one of its items is text. Otherwise the address itself is
    // appended as text, which requires the range to be collapsed at the end.
    for (size_t i = first_; i < end_; ++i) has_text |= items[i].kind == DocxItem::kText;
    if (!has_text) {
      // Word shows the address as the link's text when the range has none.
      st = AtEnd("Hyperlinks.Add");
      if (!st.ok()) return st;
      DocxItem item;
      item.text = sub_address;
      item.format = InheritedFormat();
      Append(std::move(item));
    }
    // The link targets the resolved name, so it follows any suffix ResolveBookmark gives the
    // bookmark of the same request.
    int link = s_->doc->AddLink(ResolveBookmark(*s_, sub_address));
    for (size_t i = first_; i < end_; ++i) {
      if (Items()[i].kind == DocxItem::kText) Items()[i].link = link;
    }
    return Status::Ok();
  }

  Status AddBookmark(const std::string& name) override {
    Status st = AtEnd("Bookmarks.Add");
    if (!st.ok()) return st;
    if (!ValidBookmarkName(name)) return Status::Error("Bad bookmark name \"" + name + "\".");
    std::string used = ResolveBookmark(*s_, name);
    DocxItem item;
    item.kind = DocxItem::kBookmark;
    item.text = used;
    st = s_->doc->NewBookmarkId(&item.id);
    if (!st.ok()) return st;
    // A bookmark name is unique in a document: adding it again moves it here. Only a name
    // placed before is looked for.
    if (!s_->placed.insert(UpperCase(used)).second) {
      for (DocxParagraph& p : s_->doc->paragraphs()) {
        auto it = std::find_if(p.items.begin(), p.items.end(), [&](const DocxItem& i) {
          return i.kind == DocxItem::kBookmark && SameText(i.text, used);
        });
        if (it == p.items.end()) continue;
        size_t i = static_cast<size_t>(it - p.items.begin());
        p.items.erase(it);
        // When the removed bookmark lay before this range's end in the current paragraph, the
        // collapsed range shifts one place left to stay at the end.
        if (&p == &s_->doc->paragraphs()[para_] && i < end_) first_ = --end_;
        break;
      }
    }
    Append(std::move(item));
    first_ = end_;  // a bookmark at a point: the range stays collapsed behind it
    return Status::Ok();
  }

  Status AddPicture(const std::string& file) override {
    Status st = AtEnd("InlineShapes.AddPicture");
    if (!st.ok()) return st;
    std::string data;
    // Reading one byte past the limit tells a file over kMaxPictureFile apart from one exactly at
    // it, without loading all of a large file.
    st = s_->fs.Read(file, &data, kMaxPictureFile + 1);
    if (!st.ok()) return st;
    if (data.size() > kMaxPictureFile) return Status::Error("The picture \"" + file + "\" is too large.");
    DocxItem item;
    item.kind = DocxItem::kPicture;
    st = s_->doc->AddPicture(data, ExtractFileName(file), &item.id);
    // Only the file name goes into the document. On failure, the docx message follows the full
    // path.
    if (!st.ok()) return Status::Error("The picture \"" + file + "\" cannot be inserted. " + st.message());
    Append(std::move(item));
    return Status::Ok();
  }

  Status SetStyle(int builtin_style) override {
    Status st = Tail("Range.Style");
    if (!st.ok()) return st;
    // Only the two heading styles map, to levels 1 and 2; any other style is refused. The heading
    // mark applies to the range's paragraph.
    int level = builtin_style == kStyleHeading1 ? 1 : builtin_style == kStyleHeading2 ? 2 : 0;
    if (!level) return Unsupported("Range.Style " + std::to_string(builtin_style));
    return s_->doc->MarkHeading(&s_->doc->paragraphs()[para_], level);
  }

  Status AddTableOfContents() override {
    Status st = AtEnd("TablesOfContents.Add");
    if (!st.ok()) return st;
    // The table is a paragraph of its own, and what follows it begins the next.
    std::vector<DocxParagraph>& paras = s_->doc->paragraphs();
    // A contents item after existing content starts a paragraph of its own. Either way, an empty
    // paragraph follows it, and the range moves there.
    if (!Items().empty()) paras.emplace_back();
    DocxItem item;
    item.kind = DocxItem::kContents;
    paras.back().items.push_back(std::move(item));
    paras.emplace_back();
    para_ = paras.size() - 1;
    first_ = end_ = 0;
    version_ = ++s_->version;
    return Status::Ok();
  }

  Status SetAlternativeText(const std::string& text) override {
    Status st = Tail("InlineShapes.AlternativeText");
    if (!st.ok()) return st;
    std::vector<DocxItem>& items = Items();
    // Alternative text goes to every picture inside the range, and other items are left alone.
    for (size_t i = first_; i < end_; ++i) {
      if (items[i].kind == DocxItem::kPicture) items[i].text = text;
    }
    return Status::Ok();
  }

 private:
  std::vector<DocxItem>& Items() { return s_->doc->paragraphs()[para_].items; }

  // The range lies at the document's end: nothing was added after it by another range.
  Status Current() const {
    // version_ differs once anything was appended after this range last moved, so a stale range
    // refuses to write rather than insert mid-document.
    if (version_ != s_->version) return Unsupported("a range that is no longer at the document's end");
    return Status::Ok();
  }
  Status Tail(const std::string& call) const {
    if (whole_) return Unsupported(call + " on the whole document");
    return Current();
  }
  // Additions need a collapsed range at the end (Word would replace the range's content).
  Status AtEnd(const std::string& call) const {
    Status st = Tail(call);
    if (!st.ok()) return st;
    // In Word, a non-empty range, or one that covers a paragraph mark, would have its content
    // replaced, so additions there are refused.
    if (first_ != end_ || para_mark_) return Unsupported(call + " in place of the range's content");
    return Status::Ok();
  }

  // New text takes the formatting of the text before it in its paragraph.
  RunFormat InheritedFormat() {
    std::vector<DocxItem>& items = Items();
    // Walks back from the range end. A picture stops the search, so text after a picture starts
    // with the default formatting.
    for (size_t i = end_; i-- > 0;) {
      if (items[i].kind == DocxItem::kText) return items[i].format;
      if (items[i].kind == DocxItem::kPicture) break;
    }
    return RunFormat();
  }

  // The appended item alone becomes the range, and the version moves, so every other range turns
  // stale.
  void Append(DocxItem item) {
    std::vector<DocxItem>& items = Items();
    items.push_back(std::move(item));
    first_ = items.size() - 1;
    end_ = items.size();
    version_ = ++s_->version;
  }

  template <class F>
  Status Format(const std::string& call, F set) {
    Status st = Tail(call);
    if (!st.ok()) return st;
    std::vector<DocxItem>& items = Items();
    for (size_t i = first_; i < end_; ++i) {
      if (items[i].kind == DocxItem::kText) set(items[i].format);
    }
    return Status::Ok();
  }

  std::shared_ptr<State> s_;
  bool whole_ = true;  // the whole document, as Document.Range gives it
  size_t para_ = 0;    // otherwise: items [first_, end_) of paragraph para_
  size_t first_ = 0, end_ = 0;
  bool para_mark_ = false;  // and the mark of that paragraph (after InsertParagraphAfter)
  uint64_t version_ = 0;
};

class SubstituteDocument : public WordDocument {
 public:
  explicit SubstituteDocument(std::shared_ptr<State> s) : s_(std::move(s)) {}
  Status Range(std::unique_ptr<WordRange>* range) override {
    *range = std::make_unique<SubstituteRange>(s_);
    return Status::Ok();
  }
  Status SetTitle(const std::string& title) override {
    s_->doc->SetProperties(title, dodozed::kAppTitle);
    return Status::Ok();
  }

 private:
  std::shared_ptr<State> s_;
};

class SubstituteApplication : public WordApplication {
 public:
  explicit SubstituteApplication(std::shared_ptr<State> s) : s_(std::move(s)) {}
  Status SetVisible(bool) override { return Status::Ok(); }
  Status SetScreenUpdating(bool) override { return Status::Ok(); }

  Status AddDocument(std::unique_ptr<WordDocument>* doc) override {
    // One State holds one document, so a second Add or Open through the same connector is refused.
    if (s_->doc) return Unsupported("a second document");
    // A missing save name for a new document fails here, at Documents.Add, before any content is
    // built.
    if (s_->save_as.empty()) return Status::Error("No file was chosen for the new document.");
    s_->doc = std::make_unique<DocxDocument>();
    s_->target = s_->save_as;
    *doc = std::make_unique<SubstituteDocument>(s_);
    return Status::Ok();
  }

  Status OpenDocument(const std::string& path, std::unique_ptr<WordDocument>* doc) override {
    if (s_->doc) return Unsupported("a second document");
    if (Trim(path).empty()) return Status::Error("No existing document was chosen.");
    std::string data;
    // The same one-byte-over read as for pictures, with the document limit.
    Status st = s_->fs.Read(path, &data, kMaxDocumentFile + 1);
    if (!st.ok()) return st;
    if (data.size() > kMaxDocumentFile) return Status::Error("The document \"" + path + "\" is too large.");
    auto opened = std::make_unique<DocxDocument>();
    st = DocxDocument::Open(std::move(data), opened.get());
    if (!st.ok()) {
      std::string reason = st.message();
      while (!reason.empty() && reason.back() == '.') reason.pop_back();
      return Status::Error("Word is not installed, and the document \"" + path +
                           "\" cannot be opened without it: " + reason + ".");
    }
    s_->doc = std::move(opened);
    // Without a save name, the opened file is written back in place.
    s_->target = s_->save_as.empty() ? path : s_->save_as;
    *doc = std::make_unique<SubstituteDocument>(s_);
    return Status::Ok();
  }

  Status Quit() override { return Status::Ok(); }

  Status Complete() override {
    // When no document was added or opened, there is nothing to save, and completing succeeds.
    if (!s_->doc) return Status::Ok();
    Status st = SaveReplacing(s_->fs, s_->target, [this](FileWriter& w) {
      return s_->doc->Save([&w](std::string_view piece) { return w.Write(piece); });
    });
    if (!st.ok()) return Status::Error("Cannot save the document \"" + s_->target + "\". " + st.message());
    s_->saved_to = s_->target;
    return Status::Ok();
  }

 private:
  std::shared_ptr<State> s_;
};

}  // namespace

Status SaveReplacing(FileSystem& fs, const std::string& path, const std::function<Status(FileWriter&)>& write) {
  // A folder at the target path is refused before any temp file is made.
  if (fs.IsDir(path)) return Status::Error("It is a folder.");
  std::string temp;
  // Tries path.1.tmp, path.2.tmp and so on, until a name is used by neither a file nor a folder.
  for (int n = 1;; ++n) {
    temp = path + "." + std::to_string(n) + ".tmp";
    if (!fs.IsFile(temp) && !fs.IsDir(temp)) break;
  }
  std::unique_ptr<FileWriter> writer;
  Status st = fs.Create(temp, &writer);
  if (st.ok()) {
    st = write(*writer);
    // Close runs even when writing failed; a write error is reported in preference to a close
    // error.
    Status closed = writer->Close();
    if (st.ok()) st = closed;
  }
  if (st.ok()) st = fs.Rename(temp, path);
  // On any failure the temp file is removed, and the target is only ever touched by the rename.
  if (!st.ok()) fs.Remove(temp);
  return st;
}

SubstituteWord::SubstituteWord(FileSystem& fs, std::string save_as)
    : state_(std::make_shared<State>(fs, std::move(save_as))) {}

SubstituteWord::~SubstituteWord() = default;

Status SubstituteWord::Connect(std::unique_ptr<WordApplication>* app, WordSession* session) {
  *app = std::make_unique<SubstituteApplication>(state_);
  *session = WordSession::kSubstitute;
  return Status::Ok();
}

const std::string& SubstituteWord::saved_to() const { return state_->saved_to; }

}  // namespace talvo::word
