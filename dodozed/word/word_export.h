// The Word export: the model's heading, a linked list of its diagrams and one page per diagram
// with its picture, written through the automation interface (automation.h) into a new or an
// existing document.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/status.h"
#include "dodozed/core/model_data.h"
#include "dodozed/word/automation.h"

namespace talvo::word {

/// The diagrams the export takes, in list order: those with a picture, a CompFlag other than
/// 0 and a type other than 15 (task details).
std::vector<const dodozed::TDiagramData*> WordExportDiagrams(const dodozed::TModelData& model);

/// Word's limit for bookmark names.
constexpr size_t kMaxBookmarkName = 40;

/// short type + "_" + name, keeping only A-Z, a-z, 0-9 and "_", cut to 40 characters.
std::string BookmarkName(std::string_view short_type, std::string_view name);

/// Makes the names usable as distinct Word bookmarks, in order: a name that does not begin
/// with a letter gets a leading "D"; a name equal (ignoring case, as Word compares them) to an
/// earlier one gets "_2", "_3", ... (cut first so that it stays within 40 characters). The
/// first of equal names keeps its name.
void MakeBookmarkNamesDistinct(std::vector<std::string>* names);

/// Whether a text shows anything: a character other than blanks, control characters and the
/// bytes code page 1252 leaves undefined.
bool HasVisibleText(std::string_view text);

/// The picture of a diagram: folder + "\" + the ISN as six digits + ".wmf".
std::string PictureFile(const std::string& folder, int32_t isn);

/// Everything the export writes for one diagram; the texts are built once (an unknown type
/// shows its error box then, and the export goes on with "unknown").
struct WordExportEntry {
  std::string long_type;  // GetLongTypeName
  std::string name;       // the name with "_" turned into blanks
  std::string alt_name;   // the same for the alternative name; empty when there is none
  std::string bookmark;
  std::string picture;
  std::string number;  // its place in the export, from 1
};

/// The texts of the whole export, taken from the model before Word is reached: while Word is
/// driven the program handles the host's messages, and a new transmission may empty the model.
struct WordExportPlan {
  std::string model_name;
  std::string model_path;
  std::vector<WordExportEntry> entries;
};
WordExportPlan PlanWordExport(const dodozed::TModelData& model, const std::string& picture_folder);

/// What the export shows while it runs.
class WordExportUi {
 public:
  virtual ~WordExportUi() = default;
  /// The status bar: shown when level is 3 or more.
  virtual void ShowStatus(const std::string& text, int level) = 0;
  /// The hourglass from the start of the export until its end.
  virtual void BeginWait() = 0;
  virtual void EndWait() = 0;
};

struct WordExportRequest {
  bool existing = false;       // "Existing Document" (else "New Document")
  std::string document_path;   // the existing document
  std::string picture_folder;  // where the diagram pictures are
};

/// Status texts of the connection.
extern const char kWordStarted[];        // "Word started"
extern const char kWordAlreadyActive[];  // "Word is already active"
extern const char kWordSubstitute[];

/// Runs the export. The application is released, and Word quit when the export started it,
/// on every path, also after an error; the first error is returned.
Status RunWordExport(const dodozed::TModelData& model, const WordExportRequest& request, WordConnector& word,
                     WordExportUi& ui);

}  // namespace talvo::word
