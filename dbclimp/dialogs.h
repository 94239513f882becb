// What the three dialogs share: the data access, the choices, the help call, which window is
// shown, and whether the dialogs have ended. Each dialog's behaviour lives in its own model
// (db_dialog.h, table_dialog.h, main_dialog.h); the Win32 windows bind their controls to them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/status.h"
#include "dbclimp/choices.h"
#include "dbclimp/data_access.h"

namespace talvo::dbclimp {

class TForm1;
class TForm2;
class TForm3;

/// The help file of the host, opened at its contents.
class HelpPort {
 public:
  virtual ~HelpPort() = default;
  /// WinHelp: file "RIMBO.HLP", command 3 (contents), data 8888.
  virtual void ShowHelp(const char* file, unsigned command, unsigned long data) = 0;
};

void HelpCall(HelpPort& help);

/// A list box: its items and the selected one.
struct ListBox {
  std::vector<std::string> items;
  int selected = -1;
  bool enabled = true;
  const std::string* Selection() const {
    return selected >= 0 && static_cast<size_t>(selected) < items.size() ? &items[static_cast<size_t>(selected)]
                                                                         : nullptr;
  }
  void Fill(std::vector<std::string> names) {
    items = std::move(names);
    selected = -1;
  }
  /// Selects the item of that text; false when there is none.
  bool Select(const std::string& text);
};

/// A read-only grid showing one table, or nothing.
struct Grid {
  bool visible = false;
  bool enabled = false;
  std::unique_ptr<TableBrowser> table;
  /// Grows each time another table is connected, so a view knows when to reload.
  int generation = 0;
  void Connect(std::unique_ptr<TableBrowser> t) {
    table = std::move(t);
    ++generation;
  }
};

struct DialogSet {
  DialogSet(DataAccess& d, Choices& c, HelpPort& h) : data(d), choices(c), help(h) {}
  DataAccess& data;
  Choices& choices;
  HelpPort& help;
  TForm2* form2 = nullptr;
  TForm3* form3 = nullptr;
  TForm1* form1 = nullptr;
  /// The import sequence, run by Import.
  std::function<Status()> import;
  /// The main window was closed: the dialogs are over.
  bool closed = false;
  /// The import sequence asked the message loop to end.
  bool terminated = false;
  bool ended() const { return closed || terminated; }
};

}  // namespace talvo::dbclimp
