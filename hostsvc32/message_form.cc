#include "hostsvc32/message_form.h"

#include "common/text.h"

namespace hostsvc32 {
namespace {

// Blanks and control characters around the rest of the list go, but not a TAB: two TABs in a
// row must still give the empty choice that ends the list.
std::string_view TrimKeepingTabs(std::string_view s) {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' ' && c != '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> SplitChoices(std::string_view list) {
  std::vector<std::string> choices;
  std::string_view rest = list;
  for (int i = 0; i < kMaxChoices; ++i) {
    size_t tab = rest.find('\t');
    if (tab == std::string_view::npos) {
      choices.emplace_back(talvo::Trim(rest));
      break;
    }
    choices.emplace_back(talvo::Trim(rest.substr(0, tab)));
    rest = TrimKeepingTabs(rest.substr(tab + 1, 200));
  }
  // The list ends at its first empty choice.
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i].empty()) {
      choices.resize(i);
      break;
    }
  }
  return choices;
}

TMessageForm::TMessageForm(std::string caption, std::string question, std::string_view choices)
    : caption_(std::move(caption)), question_(std::move(question)) {
  items_ = SplitChoices(choices);
  if (items_.empty()) {
    items_ = {"Ignore", "Ignore All", "Overwrite", "Overwrite All", "Modify Name", "Modify All Names"};
  }
  item_index_ = 0;
}

int32_t TMessageForm::ButtonOKClick() const {
  if (item_index_ < 0 || item_index_ >= static_cast<int>(items_.size())) return 0;
  return item_index_ + 1;
}

}  // namespace hostsvc32
