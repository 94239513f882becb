// dbclimp-cli: the database class import without windows. The choices the user makes in the
// three dialogs come as arguments and are played into the same dialog models; then the host's
// call protocol runs to its end.
//
//   dbclimp-cli (--connect STRING | --dsn NAME) --class-table T [--attribute-table T]
//       [--operation-table T] [--relation-table T] [--no-relations] [--separate]
//       [--role NAME=FIELD]... [--cancel-question] [--out DIR] [--lock-wait SECONDS]
//       [--fail-write N]
//
// Prints "result: 1" or "result: 0" per call; with --out, the diagrams written go to
// DIR/bwrite-D.eif, all of them once the import has run to its end (each written whole and
// renamed into place, and files of an earlier run with more diagrams removed): a run that fails
// leaves DIR as it was. Message boxes are lines on standard error, and so is the progress
// window's line while a locked database is waited for (at most --lock-wait seconds, 30 by
// default); on a terminal the progress window's bars show as one line there. Exit 0 when the
// import ran, 2 when the choices are refused (as the dialogs would refuse them), 1 when the
// database fails or the import ended in an error box (a diagram that could not be written). With --fail-write N the library's N-th file write fails, and every
// later one, as on a disk that has filled up (for tests).
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/cli.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "common/progress.h"
#include "common/text.h"
#include "dbclimp/library.h"
#include "dbclimp/messages.h"
#include "dbclimp/odbc/odbc_data_access.h"

namespace {

using namespace talvo;
using namespace talvo::dbclimp;

struct Options {
  std::string database;
  bool dsn = false;
  std::string class_table, attribute_table, operation_table, relation_table;
  bool no_relations = false, separate = false, cancel_question = false;
  std::vector<std::pair<std::string, std::string>> roles;
  std::string out;
  int fail_write = 0;
  int lock_wait = -1;
};

const talvo::cli::Usage kUsage = {
    "dbclimp-cli",
    "usage: dbclimp-cli (--connect STRING | --dsn NAME) --class-table T [--attribute-table T]\n"
    "           [--operation-table T] [--relation-table T] [--no-relations] [--separate]\n"
    "           [--role NAME=FIELD]... [--cancel-question] [--out DIR] [--lock-wait SECONDS]\n"
    "           [--fail-write N]\n",
    "Imports classes, attributes, operations and relations from database tables as the library\n"
    "does, with the dialogs' choices as arguments, and runs the host's calls to their end.\n"
    "\n"
    "  --connect STRING     an ODBC connection string (Driver=SQLite3;Database=FILE)\n"
    "  --dsn NAME           an ODBC data source\n"
    "  --class-table T      the class table (required); the attribute, operation and relation\n"
    "                       tables are optional; relations are imported when a relation table\n"
    "                       is given, unless --no-relations\n"
    "  --separate           a separate diagram for every class\n"
    "  --role NAME=FIELD    maps a role (ClassNameE, AttrIDE, FromE, ...) to a field by name\n"
    "  --cancel-question    answers Cancel to the question asked every 50 diagrams\n"
    "  --out DIR            the diagrams as DIR/bwrite-D.eif, put in place once the import has\n"
    "                       run to its end (a run that fails leaves DIR as it was)\n"
    "  --lock-wait SECONDS  how long a locked database is waited for (30 by default)\n"
    "  --fail-write N       the N-th file write and every later one fail (for tests)\n"
    "\n"
    "Prints \"result: 1\" or \"result: 0\" per call; message boxes are lines on standard error,\n"
    "and so is the progress on a terminal. Exit code 0 when the import ran, 1 when the\n"
    "database failed or the import ended in an error box, 2 when the choices are refused.\n"};

int Usage(const std::string& why) { return talvo::cli::UsageError(kUsage, why); }

// Standard error boxes; the continue question may be answered with Cancel. Error boxes are
// counted: one during the import means the import ended in it.
class CliBoxes : public StderrMessageBox {
 public:
  explicit CliBoxes(bool cancel_question) : cancel_(cancel_question) {}
  int Show(std::string_view caption, std::string_view text, unsigned style) override {
    if ((style & 0xF0) == kMbIconError) ++errors_;
    int answer = StderrMessageBox::Show(caption, text, style);
    return cancel_ && (style & 0xF) == kMbOkCancel ? kIdCancel : answer;
  }
  int errors() const { return errors_; }

 private:
  bool cancel_;
  int errors_ = 0;
};

class NoHelp : public HelpPort {
 public:
  void ShowHelp(const char*, unsigned, unsigned long) override {}
};

// Plays the options into the dialogs as a user would click through them.
class ScriptedDialogs : public UiPort {
 public:
  ScriptedDialogs(const Options& o, const CliBoxes& boxes) : o_(o), boxes_(boxes) {}
  void Attach(Library* lib) { lib_ = lib; }
  // The progress window's line (a wait for a locked database) goes to standard error.
  // On a terminal the bars show as the progress line: the furthest bar that has moved.
  void ProgressChanged() override {
    const TForm4& f4 = lib_->form4;
    const std::string& status = f4.status;
    if (!status.empty() && status != shown_status_) {
      ClearProgressLine();
      std::fprintf(stderr, "Progress: %s\n", status.c_str());
    }
    shown_status_ = status;
    if (progress_ == nullptr) return;
    if (!f4.visible) {
      progress_->Clear();
      bar_ = -1;
      return;
    }
    int bar = 0;
    for (int i = 0; i < 3; ++i) {
      if (f4.position[static_cast<size_t>(i)] > 0) bar = i;
    }
    if (bar != bar_) progress_->Step(std::string(TForm4::kLabels[bar]) + " (%)", 100);
    bar_ = bar;
    progress_->Count(static_cast<uint64_t>(std::max(0, f4.position[static_cast<size_t>(bar)])));
  }
  void set_progress(TerminalProgress* progress) { progress_ = progress; }
  void RunDialogs() override { exit_code_ = Play(); }
  int exit_code() const { return exit_code_; }
  /// Error boxes shown before the import began.
  int errors_before_import() const { return errors_before_import_; }

 private:
  int Refuse(const std::string& why) {
    std::fprintf(stderr, "dbclimp-cli: %s\n", why.c_str());
    return 2;
  }
  int DataError(const Status& st) {
    lib_->ShowError(st);
    return 1;
  }

  int Play() {
    TForm2& f2 = lib_->form2;
    TForm3& f3 = lib_->form3;
    TForm1& f1 = lib_->form1;
    Status st;
    if (o_.dsn) {
      if (!f2.DBNamesListBox.Select(o_.database)) return Refuse("no data source named \"" + o_.database + "\"");
      f2.DBNamesListBoxClick(f2.DBNamesListBox.selected);
      st = f2.F2OpenClick();
    } else {
      st = f2.OpenDatabase(o_.database);
    }
    if (!st.ok()) return DataError(st);

    struct Pick {
      const std::string* table;
      void (TForm3::*button)();
    };
    const Pick picks[] = {{&o_.class_table, &TForm3::ClassTBClick},
                          {&o_.relation_table, &TForm3::RelTBClick},
                          {&o_.attribute_table, &TForm3::AtrTBClick},
                          {&o_.operation_table, &TForm3::OpTBClick}};
    for (const Pick& p : picks) {
      if (p.table->empty()) continue;
      if (!f3.NamesListBox.Select(*p.table)) return Refuse("the database has no table \"" + *p.table + "\"");
      if (!(st = f3.NamesListBoxClick(f3.NamesListBox.selected)).ok()) return DataError(st);
      (f3.*p.button)();
    }
    if (!(st = f3.F3OpenBClick()).ok()) return DataError(st);
    if (!f1.visible) return Refuse("the mapping dialog did not open");

    if (o_.separate) f1.MoreClassesBClick();
    if (o_.no_relations && lib_->choices.relations_import) f1.RelationsBClick();
    for (const auto& [name, field] : o_.roles) {
      Role r = RoleByField(name);
      if (r == kRoleCount) return Refuse("no role field named \"" + name + "\"");
      const RoleInfo& info = Info(r);
      if (!f1.tab_visible[info.tab] || !f1.role_enabled[r])
        return Refuse("the role " + name + " cannot be mapped with these tables and options");
      if (!f1.lists[info.tab].Select(field))
        return Refuse("the table of the " + std::string(TForm1::kTabCaptions[info.tab]) + " tab has no field \"" +
                      field + "\"");
      f1.ListClick(info.tab, f1.lists[info.tab].selected);
      f1.RoleButtonClick(r);
    }
    if (!f1.ExportB_enabled) {
      std::string missing;
      for (int r = 0; r < kRoleCount; ++r) {
        const RoleInfo& info = Info(static_cast<Role>(r));
        const Choices& c = lib_->choices;
        bool needed = info.required == Required::kAlways ||
                      (info.required == Required::kWithAttributes && c.attribute_chosen) ||
                      (info.required == Required::kWithOperations && c.operation_chosen) ||
                      (info.required == Required::kWithRelations && c.relations_import);
        if (needed && !c.mapped(static_cast<Role>(r))) missing += std::string(missing.empty() ? "" : ", ") + info.field;
      }
      return Refuse("Import stays disabled: required roles not mapped: " + missing);
    }
    errors_before_import_ = boxes_.errors();
    if (!(st = f1.ExportBClick()).ok()) return DataError(st);
    return 0;
  }

  const Options& o_;
  const CliBoxes& boxes_;
  Library* lib_ = nullptr;
  int exit_code_ = 2;
  int errors_before_import_ = 0;
  std::string shown_status_;
  TerminalProgress* progress_ = nullptr;
  int bar_ = -1;
};

bool CopyFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  if (in == nullptr) return false;
  FILE* out = std::fopen(to.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return false;
  }
  char buf[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) ok = ok && std::fwrite(buf, 1, n, out) == n;
  ok = ok && !std::ferror(in);
  std::fclose(in);
  ok = std::fflush(out) == 0 && ok;
  return std::fclose(out) == 0 && ok;
}

// The diagram number D of a name "bwrite-D.eif" exactly as a run names its files, or -1
// (bwrite-007.eif or a number past any diagram is someone else's file).
long DiagramNumber(const char* name) {
  const char* p = name;
  if (std::strncmp(p, "bwrite-", 7) != 0) return -1;
  p += 7;
  char* end = nullptr;
  errno = 0;
  long d = std::strtol(p, &end, 10);
  if (end == p || *p < '0' || *p > '9' || errno != 0 || d > INT32_MAX || std::strcmp(end, ".eif") != 0) return -1;
  if (std::string(p, static_cast<size_t>(end - p)) != std::to_string(d)) return -1;
  return d;
}

// The output folder: the diagrams of a run are written into a folder of their own inside it and
// take the place of the earlier run's files only once the run is complete.
class Output {
 public:
  explicit Output(std::string dir) : dir_(std::move(dir)) {}
  ~Output() { Discard(); }

  /// Copies diagram `d` from `from` into the run's own folder.
  bool Add(const std::string& from, int32_t d) {
    if (staging_.empty()) {
      std::string tmpl = dir_ + "/.bwrite-run.XXXXXX";
      if (mkdtemp(&tmpl[0]) == nullptr) return Fail("cannot make a folder in " + dir_);
      staging_ = tmpl;
    }
    std::string to = staging_ + "/bwrite-" + std::to_string(d) + ".eif";
    if (!CopyFile(from, to)) return Fail("cannot write the diagram to " + to + ": " + std::strerror(errno));
    written_.push_back(d);
    return true;
  }

  /// Puts the run's diagrams in place, then removes the files of diagrams this run did not
  /// write.
  bool Commit() {
    // A folder in the place of a diagram would stop the renames half-way, with some of the
    // earlier run's diagrams replaced: nothing is replaced then.
    for (int32_t d : written_) {
      struct stat sb;
      std::string target = dir_ + "/bwrite-" + std::to_string(d) + ".eif";
      if (lstat(target.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode))
        return Fail("cannot put " + target + " in place: a folder of that name is in the way");
    }
    for (int32_t d : written_) {
      std::string name = "/bwrite-" + std::to_string(d) + ".eif";
      if (std::rename((staging_ + name).c_str(), (dir_ + name).c_str()) != 0)
        return Fail("cannot put " + dir_ + name + " in place: " + std::strerror(errno));
    }
    if (DIR* folder = opendir(dir_.c_str())) {
      while (dirent* e = readdir(folder)) {
        long d = DiagramNumber(e->d_name);
        struct stat sb;
        const std::string path = dir_ + "/" + e->d_name;
        // Only the files an earlier run wrote: never a folder or a link of that name.
        if (d >= static_cast<long>(written_.size()) && lstat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
          std::remove(path.c_str());
      }
      closedir(folder);
    }
    written_.clear();
    Discard();
    return true;
  }

  /// Removes what the run wrote; the folder stays as it was before the run.
  void Discard() {
    if (staging_.empty()) return;
    for (int32_t d : written_) std::remove((staging_ + "/bwrite-" + std::to_string(d) + ".eif").c_str());
    rmdir(staging_.c_str());
    staging_.clear();
    written_.clear();
  }

 private:
  bool Fail(const std::string& why) {
    std::fprintf(stderr, "dbclimp-cli: %s\n", why.c_str());
    return false;
  }
  std::string dir_, staging_;
  std::vector<int32_t> written_;
};

}  // namespace

int main(int argc, char** argv) {
  if (int rc = talvo::cli::AnswerStandardOptions(kUsage, argc, argv); rc >= 0) return rc;
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string* target) {
      if (i + 1 >= argc) return false;
      *target = argv[++i];
      return true;
    };
    bool ok = true;
    if (a == "--connect") {
      ok = value(&o.database);
      o.dsn = false;
    } else if (a == "--dsn") {
      ok = value(&o.database);
      o.dsn = true;
    } else if (a == "--class-table") {
      ok = value(&o.class_table);
    } else if (a == "--attribute-table") {
      ok = value(&o.attribute_table);
    } else if (a == "--operation-table") {
      ok = value(&o.operation_table);
    } else if (a == "--relation-table") {
      ok = value(&o.relation_table);
    } else if (a == "--no-relations") {
      o.no_relations = true;
    } else if (a == "--separate") {
      o.separate = true;
    } else if (a == "--cancel-question") {
      o.cancel_question = true;
    } else if (a == "--out") {
      ok = value(&o.out);
    } else if (a == "--lock-wait") {
      std::string n;
      ok = value(&n);
      if (ok && (!TryStrToInt(n, &o.lock_wait) || o.lock_wait < 0)) return Usage("bad --lock-wait " + n);
    } else if (a == "--fail-write") {
      std::string n;
      ok = value(&n);
      if (ok && !TryStrToInt(n, &o.fail_write)) return Usage("bad --fail-write " + n);
      if (ok && o.fail_write < 1) return Usage("bad --fail-write " + n);
    } else if (a == "--role") {
      std::string r;
      ok = value(&r);
      size_t eq = r.find('=');
      if (ok && (eq == std::string::npos || eq == 0)) return Usage("bad --role " + r);
      if (ok) o.roles.emplace_back(r.substr(0, eq), r.substr(eq + 1));
    } else {
      return talvo::cli::UnexpectedArgument(kUsage, a);
    }
    if (!ok) return Usage(a + " needs a value");
  }
  if (o.database.empty()) return Usage("--connect or --dsn is required");
  if (o.class_table.empty()) return Usage("--class-table is required");
  if (!o.out.empty()) {
    struct stat sb;
    if (stat(o.out.c_str(), &sb) != 0 && mkdir(o.out.c_str(), 0777) != 0) {
      std::fprintf(stderr, "dbclimp-cli: cannot make the folder %s\n", o.out.c_str());
      return 1;
    }
  }

  // The library's folder, where "bwrite.eif" is written, is a private temporary folder; the
  // process's own current folder stays as it is.
  char folder_template[] = "/tmp/dbclimp-cli.XXXXXX";
  if (mkdtemp(folder_template) == nullptr) {
    std::fprintf(stderr, "dbclimp-cli: cannot make a temporary folder\n");
    return 1;
  }
  const std::string folder = std::string(folder_template) + "/";
  const std::string written = folder + "bwrite.eif";

  int code = 0;
  {
    OdbcDataAccess data;
    if (o.lock_wait >= 0) data.set_busy_limit(o.lock_wait);
    CliBoxes boxes(o.cancel_question);
    auto disk = NewSystemFileSystem();
    FailingFileSystem failing(*disk);
    failing.FailFrom(o.fail_write);
    FileSystem* fs = &failing;
    FixedWorkFolder work(folder);
    NoHelp help;
    ScriptedDialogs ui(o, boxes);
    TerminalProgress progress("dbclimp-cli");
    ui.set_progress(&progress);
    Library lib(data, boxes, *fs, work, help, ui);
    ui.Attach(&lib);

    Output output(o.out);
    int32_t result = 0;
    lib.DBGetNext(&result);
    code = ui.exit_code();
    if (code == 0) {
      ui.set_progress(nullptr);
      progress.Step("diagrams", 0);
      for (uint64_t taken = 0;; ++taken) {
        progress.Count(taken);
        std::printf("result: %d\n", static_cast<int>(result));
        std::fflush(stdout);
        if (result != 1) break;
        if (!o.out.empty() && !output.Add(written, lib.exporter.diagram_counter() - 1)) {
          code = 1;
          break;
        }
        lib.DBGetNext(&result);
      }
      // A diagram that could not be written (or a library folder that could not be made) ends
      // the import in an error box: the host gets no more diagrams, and this is no success.
      if (code == 0 && boxes.errors() > ui.errors_before_import()) code = 1;
      if (code == 0 && !o.out.empty() && !output.Commit()) code = 1;
    }
  }
  std::remove(written.c_str());
  rmdir(folder_template);
  // The answers on standard output are the run's result too: lost, the run did not succeed.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && code == 0) {
    std::fprintf(stderr, "dbclimp-cli: cannot write the answers to standard output\n");
    code = 1;
  }
  return code;
}
