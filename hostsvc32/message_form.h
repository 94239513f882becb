// TMessageForm, the decision form: a question and up to 18 choices, one of which the user
// picks, or cancels. This is its behaviour without the window; win32/message_form_win32.cc
// binds it to a real dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostsvc32 {

constexpr int kMaxChoices = 18;

/// Splits a TAB-separated choice list into at most 18 trimmed choices. The text after each TAB
/// is cut to 200 characters before it is split further; the list ends at the first empty choice.
std::vector<std::string> SplitChoices(std::string_view list);

class TMessageForm {
 public:
  TMessageForm(std::string caption, std::string question, std::string_view choices);

  const std::string& caption() const { return caption_; }
  const std::string& question() const { return question_; }
  /// The items of the radio group "Decision": the given choices, or the designed six.
  const std::vector<std::string>& items() const { return items_; }
  int item_index() const { return item_index_; }
  void set_item_index(int index) { item_index_ = index; }

  /// Reply codes: OK gives the 1-based number of the selected item (0 when none is
  /// selected); Cancel, Esc and closing the window give 0.
  int32_t ButtonOKClick() const;
  static int32_t ButtonCancelClick() { return 0; }

 private:
  std::string caption_;
  std::string question_;
  std::vector<std::string> items_;
  int item_index_ = 0;
};

}  // namespace hostsvc32
