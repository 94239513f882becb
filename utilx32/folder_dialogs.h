// The folder browser: which flags the shell's dialog gets, when its OK button is enabled, and
// what the dialog answers. The Win32 binding runs SHBrowseForFolder and forwards its callback
// notifications here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/filesystem.h"

namespace talvo {

// Browse flags, with the shell's values.
enum : unsigned {
  kBifStatusText = 0x0004,
  kBifNewDialogStyle = 0x0040,
  kBifUaHint = 0x0100,
  kBifNoNewFolderButton = 0x0200,
  kBifNoTranslateTargets = 0x0400,
};

/// Dialog answers are copied into caller buffers of this size (255 characters and a zero).
constexpr size_t kAnswerBufferSize = 256;

/// Copies `text` into `buffer` of `size` bytes, cut to size - 1 characters, zero-terminated.
void CopyAnswer(const std::string& text, char* buffer, size_t size = kAnswerBufferSize);

class TFolderBrowser {
 public:
  /// `required` is the required-entry list (empty: any folder will do).
  TFolderBrowser(FileSystem& fs, std::string title, std::string initial_folder, bool create_mode,
                 std::vector<std::string> required);

  /// The required entries some of the host's dialog titles bring along (exact match, with case).
  static std::vector<std::string> RequiredEntriesForTitle(const std::string& title);
  /// A given required entry (one name) wins over the title's list.
  static std::vector<std::string> RequiredEntries(const std::string& title, const std::string& required_entry);

  const std::string& title() const { return title_; }
  const std::string& initial_folder() const { return initial_folder_; }
  bool create_mode() const { return create_mode_; }
  const std::vector<std::string>& required() const { return required_; }
  bool selection_changed() const { return selection_changed_; }
  unsigned BrowseFlags() const;

  /// The dialog has opened and the initial folder (when any) is selected. Answers whether OK
  /// is to be enabled, or nothing when the dialog's own choice stands.
  std::optional<bool> OnInitialized();
  /// The selection moved to an item with this file-system path (empty for an item without
  /// one). Notifications that arrive while the dialog selects the initial folder itself
  /// (`during_init`) are not a change by the user.
  std::optional<bool> OnSelectionChanged(const std::string& path, bool during_init = false);

  /// True when the folder holds a file or folder for every required entry.
  bool HoldsRequiredEntries(const std::string& folder) const;

  /// What the dialog answers: `item_returned` is false after Cancel, `item_path` is the file
  /// system path of the returned item (empty when it has none). An empty answer means 0.
  std::string Answer(bool item_returned, const std::string& item_path) const;

 private:
  FileSystem& fs_;
  std::string title_;
  std::string initial_folder_;
  bool create_mode_;
  std::vector<std::string> required_;
  bool selection_changed_ = false;
};

}  // namespace talvo
