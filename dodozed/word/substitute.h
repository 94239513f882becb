// Where Word is not installed: the same calls write a .docx file ourselves. The document is
// built in memory and saved when the export is complete, through a temporary file and a
// rename, so a failed export or save leaves no half-written document and an existing document
// as it was.
//
// It supports what the export does: ranges taken over the whole document and collapsed to its
// end, then text, formatting, paragraphs, page breaks, bookmarks, hyperlinks to bookmarks and
// pictures added there. Anything else fails with a clear error instead of a wrong document.
// Bookmark names follow Word's rules; a name that the earlier content of an existing document
// already uses is given a fresh one (links and bookmarks alike), so earlier links keep their
// targets.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "common/filesystem.h"
#include "dodozed/word/automation.h"

namespace talvo::word {

class SubstituteWord : public WordConnector {
 public:
  /// `save_as`: the file a new document is saved to; for an existing document the file it is
  /// saved to instead of its own place (empty: in its place).
  SubstituteWord(FileSystem& fs, std::string save_as);
  ~SubstituteWord() override;

  Status Connect(std::unique_ptr<WordApplication>* app, WordSession* session) override;

  /// The file the document was saved to, once saved.
  const std::string& saved_to() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

/// Largest picture file and existing document the substitute reads.
constexpr size_t kMaxPictureFile = 64u << 20;
constexpr size_t kMaxDocumentFile = 512u << 20;

/// Saves what `write` writes to `path` through a temporary file beside it and a rename.
Status SaveReplacing(FileSystem& fs, const std::string& path, const std::function<Status(FileWriter&)>& write);

}  // namespace talvo::word
