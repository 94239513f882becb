// The HTML site export: templates and placeholders, the copy of the host's pages and of the
// assets, the rebuilt diagram pages, the model trees, the diagram list, the front page, the
// dictionary pages and the document reference list.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/progress.h"
#include "common/status.h"
#include "dodozed/html/page_text.h"
#include "dodozed/html/site_model.h"

namespace talvo::html {

class WriteBehind;

/// The export settings: the page boxes of dodozed.ini and the three values of rimb4.ini.
struct ExportSettings {
  std::string ext = "html";   // extension of every page, without the dot
  std::string dgrs = "dgrs";  // subfolder of the diagram pages
  std::string etc = "etc";    // subfolder of the navigation pages and assets
  int maxHP = 940, maxWP = 640;  // portrait page box
  int maxHL = 640, maxWL = 960;  // landscape page box
};

/// The shell's copy of a folder's contents ("C:\src\*.*") into a folder: subfolders with their
/// contents, existing files replaced, missing folders created.
class FolderCopier {
 public:
  /// Names, by the folder they are listed in and their entry, files that the caller writes
  /// anew right after the copy.
  using LeftOut = std::function<bool(const std::string& folder, const DirEntry& entry)>;

  virtual ~FolderCopier() = default;
  virtual Status CopyFiles(const std::string& source_pattern, const std::string& dest_folder) = 0;
  /// The same, where the copier can leave out the files that `left_out` names; the shell's
  /// copy cannot and copies them too.
  virtual Status CopyFilesExcept(const std::string& source_pattern, const std::string& dest_folder,
                                 const LeftOut& left_out) {
    (void)left_out;
    return CopyFiles(source_pattern, dest_folder);
  }
  /// Whether the copy may run on another thread than the one that asks for it (the shell's
  /// copy shows its progress window over the dialog, on the dialog's thread).
  virtual bool MayRunAside() const { return false; }
};

/// The same outcome with plain file operations (used natively and in tests).
class RecursiveCopier : public FolderCopier {
 public:
  explicit RecursiveCopier(FileSystem& fs) : fs_(fs) {}
  Status CopyFiles(const std::string& source_pattern, const std::string& dest_folder) override;
  Status CopyFilesExcept(const std::string& source_pattern, const std::string& dest_folder,
                         const LeftOut& left_out) override;
  bool MayRunAside() const override { return fs_.ConcurrentReads(); }

 private:
  Status CopyFolder(const std::string& from, const std::string& to, const LeftOut* left_out);
  FileSystem& fs_;
};

// Text helpers of the pages.
/// `<`, `>` and `&` as entities: a name or title in page text.
std::string EscapeHtml(std::string_view s);
/// The same and the double quote: a text inside an attribute value.
std::string EscapeAttr(std::string_view s);
/// A text inside a double-quoted JavaScript string literal.
std::string EscapeJs(std::string_view s);
/// A diagram name as tree node text: markup characters escaped, "_" as "&nbsp;".
std::string TreeNodeText(std::string_view name);
std::string UnderscoreToSpace(std::string_view s);

/// Width and height from the GIF header (offsets 6 and 8); 100 x 100 when the file is shorter.
void GifSize(FileSystem& fs, const std::string& file, int* width, int* height);

struct PrintFit {
  int PW = 0, LW = 0;
  double zoomP = 1.0, zoomL = 1.0;
};
/// How far the picture must shrink to fit the portrait and the landscape page box.
PrintFit ComputeFit(int W, int H, const ExportSettings& s);
/// The zoom bar's print link for the picture size.
std::string PrintLink(int W, int H, const ExportSettings& s);

struct Placeholder {
  std::string name;
  std::string value;
};
/// Replaces every "%%%name%%%" (any letter case) in list order.
std::string ExpandLine(std::string_view line, const std::vector<Placeholder>& list);

/// How an export ended: the error that stopped it, if any.
struct ExportResult {
  Status status;
};

class SiteExporter {
 public:
  SiteExporter(const SiteModel& model, TypeTexts& types, FileSystem& fs, FolderCopier& copier,
               Clock& clock, ExportSettings settings, std::string program_folder);

  /// Where ExportSite reports how far it has come (the host's files copied, the diagram pages,
  /// the other pages); none by default.
  void set_progress(Progress* progress) { progress_ = progress; }

  /// Everything an export writes, into `target_folder`; `title` is the dialog's title field;
  /// the document reference list goes to `docrefs_file`.
  ExportResult ExportSite(const std::string& target_folder, const std::string& title,
                          const std::string& docrefs_file);

  // The page builders, public for tests and for the benchmark. Each appends its lines to a
  // page text; the forms with line lists give the same lines one by one.
  void Prepare(const std::string& title);  // placeholders and default diagram file
  /// Reads every template and looks for every asset the pages link to (after `Prepare`); the
  /// error names what is missing.
  Status CheckInstallData();
  Status ExpandTemplate(Lines& list, const std::string& template_name);
  Status ExpandTemplate(PageText& page, const std::string& template_name);
  Status RewriteDiagramPage(const std::string& source, const std::string& target);
  /// The rebuilt page of `source` in `page` (emptied first).
  Status MakeDiagramPage(const std::string& source, PageText& page);
  std::string CurrentPath(int pos);
  void PutCurrentPath(PageText& page, int pos);
  void WriteTreeScript(Lines& list, bool short_tree, const std::string& default_file);
  void WriteTreeScript(PageText& page, bool short_tree, const std::string& default_file);
  void BuildDiagramList(Lines& list);
  void BuildDiagramList(PageText& page);
  void BuildFrontPage(Lines& list);
  void BuildFrontPage(PageText& page);
  Status BuildDiagramListPage(Lines& list);
  Status BuildDiagramListPage(PageText& page);
  Status BuildFrontPagePage(Lines& list);
  Status BuildFrontPagePage(PageText& page);

  // Dictionary pages.
  void ListDefRefs(int n, Lines& list, int* defs, int* refs);
  void ListDefRefs(int n, PageText& list, int* defs, int* refs);
  void BuildByName(Lines& A, Lines& B);
  void BuildByName(PageText& A, PageText& B);
  void NamesOfType(uint16_t code, Lines& names);
  void ListType(uint16_t code, Lines& A, Lines& B);
  void ListType(uint16_t code, PageText& A, PageText& B);
  void BuildByType(Lines& A, Lines& B, int mode, Lines& C);
  void BuildByType(PageText& A, PageText& B, int mode, PageText& C);
  void ListDocRefs(Lines& list);

  // Scripts of the site beside its assets (after the trees and the diagram list, whose type
  // texts they reuse, so that an unknown type shows no further message).
  /// The search index: every diagram (ISN, name, alternative name, type), every object type of
  /// the by-type page and every name of the by-name pages, one entry per line.
  void BuildSearchIndex(PageText& page);
  /// The tree's legend: each short diagram type of the model with its long name.
  void BuildTreeLegend(PageText& page);

  const std::vector<Placeholder>& placeholders() const { return placeholders_; }
  const std::string& default_file() const { return default_file_; }
  const ExportSettings& settings() const { return s_; }
  /// Bytes of every page written so far (for the benchmark's comparison).
  uint64_t bytes_written() const { return bytes_written_; }

  static Status CheckTargetFolder(FileSystem& fs, const std::string& target, const std::string& source);

 private:
  /// Writes a page; a page cut short by a failure is removed, not left as if whole.
  Status WritePage(const std::string& path, std::string_view text);
  /// Queues the writing of the page and empties it.
  void QueuePage(WriteBehind& writes, const std::string& path, PageText& page);
  /// The template's lines, expanded; read once per export.
  Status Template(const std::string& template_name, const Lines** lines);
  /// A diagram page's file name ("%6d." and the extension) as a link target.
  void PutPageFile(PageText& page, int32_t isn) const;
  /// The names that have an occurrence of the group, in occurrence order (see `NamesOfType`).
  void NamesOfType(uint16_t code, std::vector<const std::string*>* names);
  /// The position of occurrence e's diagram, or 0.
  int EntryDiagram(int e);
  /// The definitions and references that `ListDefRefs` lists for name n.
  void CountDefRefs(int n, int* defs, int* refs);
  void PutTypeItem(PageText& A, const std::string& type_text, int names);
  void PutTypeList(PageText& B, const std::string& type_text, const std::vector<const std::string*>& names);
  /// The asset file (below the assets folder) a template link of a page in `page_folder`
  /// (top, dgrs or etc) leads to; false when it leads elsewhere.
  bool AssetOf(const std::string& link, int page_folder, std::string* asset) const;
  Status BuildTreePage(PageText& page, bool short_tree);
  /// A diagram's type texts as looked up before (see `BuildSearchIndex`).
  const std::string& SeenShortType(const SiteDiagram& d);
  const std::string& SeenLongType(const SiteDiagram& d);
  /// Makes a dictionary page (mode 0 by name, else by type at that level) and queues its
  /// writing, piece by piece as it is made.
  void WriteDictPage(WriteBehind& writes, const std::string& path, PageText& page, const std::string& title,
                     bool with_base, int mode);

  const SiteModel& m_;
  ExportTypeTexts types_;
  FileSystem& fs_;
  FolderCopier& copier_;
  Clock& clock_;
  ExportSettings s_;
  std::string program_folder_;
  std::string dgrs_link_;  // "../" and the diagram folder, URL-encoded, and "/"
  std::string ext_link_;   // "." and the extension, URL-encoded
  std::string dict_link_;  // the dictionary page's link from a diagram page, up to the extension
  std::vector<Placeholder> placeholders_;
  std::map<std::string, Lines> templates_;  // expanded, by file name
  std::string default_file_;
  std::vector<bool> listed_;                                   // per name, 1-based
  std::unordered_map<uint16_t, std::vector<int>> entries_by_group_;  // group -> entry positions
  bool groups_built_ = false;
  // Buffers kept from one page to the next.
  std::string source_text_;
  std::vector<std::string_view> source_lines_;
  PageText page_;
  std::string anchor_;
  std::vector<const std::string*> type_names_;
  std::vector<int> entry_diagrams_;  // per occurrence, see `EntryDiagram`
  std::vector<int> parent_of_;       // per diagram, the position of its parent (see `CurrentPath`) or 0
  std::vector<std::string> crumbs_;  // per diagram, its link in the current path of its children
  std::vector<int> path_up_;
  struct DiagramTexts {
    std::string link;    // its page's link
    std::string name;    // its name as page text
    std::string middle;  // of an occurrence line, from the link's end to the object type
  };
  std::vector<DiagramTexts> diagram_texts_;                 // per diagram, see `EntryDiagram`
  std::unordered_map<uint16_t, std::string> group_texts_;  // an object type's text and "</i> ("
  std::vector<int> name_counts_;
  // Type texts as the trees and the diagram list looked them up, by type * 256 + subtype.
  std::map<int, std::string> short_seen_, long_seen_;
  uint64_t bytes_written_ = 0;
  Progress* progress_ = nullptr;
};

/// Type levels of the by-type pages, in page order.
struct TypeLevel {
  uint16_t code;
  int level;
};
const std::vector<TypeLevel>& TypeOrder();

}  // namespace talvo::html
