/*
 * Holds the state of one folder-browser run and decides, from the notifications it is fed, whether
 * OK is enabled and what the dialog answers. CopyAnswer puts that answer into a caller's fixed
 * buffer. The required-entry list is fixed at construction, normally from RequiredEntries.
 * OnInitialized and OnSelectionChanged test candidate folders against the list through the file
 * system port. OnSelectionChanged also records whether the user moved the selection, which Answer
 * reads at the end.
 */
#include "utilx32/folder_dialogs.h"

#include <cstring>

#include "common/text.h"

namespace talvo {

void CopyAnswer(const std::string& text, char* buffer, size_t size) {
  // A null buffer or a zero size writes nothing.
  if (!buffer || size == 0) return;
  // For example, a 300-character text and a size of 256 copy 255 characters and put the zero at
  // index 255.
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

TFolderBrowser::TFolderBrowser(FileSystem& fs, std::string title, std::string initial_folder, bool create_mode,
                               std::vector<std::string> required)
    : fs_(fs),
      title_(std::move(title)),
      initial_folder_(std::move(initial_folder)),
      create_mode_(create_mode),
      required_(std::move(required)) {}

std::vector<std::string> TFolderBrowser::RequiredEntriesForTitle(const std::string& title) {
  if (title == "Open repository") return {"CONTENTS", "CONTENTS\\trepos.ini"};
  if (title == "Restore model from backup copy")
    return {"trepos.ini", "store.btr", "objects.btr", "atom.btr", "namedef.btr", "nameref.btr", "roles.btr"};
  if (title == "Import from EI Format") return {"tree.eif"};
  return {};
}

std::vector<std::string> TFolderBrowser::RequiredEntries(const std::string& title,
                                                         const std::string& required_entry) {
  if (!required_entry.empty()) return {required_entry};
  return RequiredEntriesForTitle(title);
}

unsigned TFolderBrowser::BrowseFlags() const {
  unsigned flags = kBifStatusText | kBifNoTranslateTargets;
  // Only create mode gets the new dialog style; every other mode hides the new-folder button.
  if (create_mode_) return flags | kBifNewDialogStyle | kBifUaHint;
  return flags | kBifNoNewFolderButton;
}

std::optional<bool> TFolderBrowser::OnInitialized() {
  // Create mode always opens with OK disabled.
  if (create_mode_) return false;
  // With no initial folder, HoldsRequiredEntries gets an empty path and answers false, so OK
  // starts disabled.
  if (!required_.empty()) return HoldsRequiredEntries(initial_folder_);
  return std::nullopt;
}

std::optional<bool> TFolderBrowser::OnSelectionChanged(const std::string& path, bool during_init) {
  // Only moves made by the user count; Answer depends on this flag to choose between the initial
  // text and the item path.
  if (!during_init) selection_changed_ = true;
  if (required_.empty()) return std::nullopt;
  // An item outside the file system (the desktop's virtual folders) cannot hold the entries.
  return !path.empty() && HoldsRequiredEntries(path);
}

bool TFolderBrowser::HoldsRequiredEntries(const std::string& folder) const {
  if (folder.empty()) return false;
  // Both "C:\Repo" and "C:\Repo\" join to "C:\Repo\CONTENTS".
  std::string base = IncludeTrailingBackslash(folder);
  for (const std::string& entry : required_) {
    std::string path = base + entry;
    // An entry may be either a file or a folder; the first missing one ends the check.
    if (!fs_.IsFile(path) && !fs_.IsDir(path)) return false;
  }
  return true;
}

std::string TFolderBrowser::Answer(bool item_returned, const std::string& item_path) const {
  if (!item_returned) return std::string();
  // OK on the untouched initial selection in create mode answers the initial text as given, for
  // example "c:\repo\" rather than the shell's "C:\Repo".
  if (create_mode_ && !selection_changed_ && !initial_folder_.empty()) return initial_folder_;
  return item_path;
}

}  // namespace talvo
