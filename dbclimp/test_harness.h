// What the unit tests of the import share: a library on fake ports and a small order model.
#pragma once

#include <malloc.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "dbclimp/fake_data_access.h"
#include "dbclimp/library.h"

#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace talvo::dbclimp::testing {

/// Bytes that the program (the ODBC drivers included) holds on its heap now.
inline size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

class RecordingHelp : public HelpPort {
 public:
  void ShowHelp(const char* file, unsigned command, unsigned long data) override {
    calls.push_back(std::string(file) + " " + std::to_string(command) + " " + std::to_string(data));
  }
  std::vector<std::string> calls;
};

/// The dialogs' message loop: runs `script` in place of the user.
class ScriptUi : public UiPort {
 public:
  void RunDialogs() override {
    ++runs;
    if (script) script();
  }
  void ProgressChanged() override {
    ++progress_changes;
    if (on_progress) on_progress();
  }
  std::function<void()> script;
  /// Runs while the import is under way (as a message box's loop would run a click).
  std::function<void()> on_progress;
  int runs = 0;
  int progress_changes = 0;
};

/// Files in memory; with `out_of_memory` a write finds no memory left for its data.
class TestFileSystem : public MemoryFileSystem {
 public:
  Status Write(const std::string& path, std::string_view data) override {
    if (out_of_memory) throw std::bad_alloc();
    return MemoryFileSystem::Write(path, data);
  }
  bool out_of_memory = false;
};

struct Harness {
  FakeDataAccess data;
  FakeMessageBox boxes;
  TestFileSystem fs;
  FixedWorkFolder work{"C:\\lib\\"};
  RecordingHelp help;
  ScriptUi ui;
  Library lib{data, boxes, fs, work, help, ui};

  Harness() { fs.MakeDirs("C:\\lib"); }

  /// The diagram file as it stands, or "" when there is none.
  std::string Diagram() {
    std::string text;
    if (!fs.Read("C:\\lib\\bwrite.eif", &text).ok()) return "";
    return text;
  }
  /// The texts of the boxes shown so far.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : boxes.shown) out.push_back(b.text);
    return out;
  }
  /// Chooses tables and maps roles directly, as the dialogs leave them when Import is pressed.
  void Choose(const std::string& classes, const std::string& attributes = "", const std::string& operations = "",
              const std::string& relations = "") {
    Choices& c = lib.choices;
    c.database = "orders";
    c.class_table = classes;
    c.attribute_table = attributes;
    c.attribute_chosen = !attributes.empty();
    c.operation_table = operations;
    c.operation_chosen = !operations.empty();
    c.relation_table = relations;
    c.relation_chosen = c.relations_import = !relations.empty();
  }
  void Map(Role r, const std::string& field) { lib.choices.roles[r] = field; }
};

}  // namespace talvo::dbclimp::testing
