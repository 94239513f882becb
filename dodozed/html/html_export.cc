/*
 * Builds the exported HTML site of a model from the host's HTML folder, the program's snippets and
 * assets, and the model data. The free functions escape text for HTML, attributes and scripts,
 * expand %%%name%%% placeholders, read GIF sizes and work out print zooms, and RecursiveCopier
 * copies folders. ExportSite first calls Prepare, which picks the default diagram, sets the
 * placeholders and empties the template cache. It then calls CheckInstallData, which reads every
 * template and checks the assets they link to, and then CheckTargetFolder. Each page is built on
 * the calling thread in the shared page_ buffer and handed to a WriteBehind queue that writes the
 * pages and runs the copies in order.
 */
#include "dodozed/html/html_export.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "common/format.h"
#include "common/path.h"
#include "common/text.h"
#include "dodozed/html/write_behind.h"

namespace talvo::html {

namespace {

// MakeDiagramPage compares these with SameText against whole lines of a host diagram page. The
// lines from the head marker through the body marker, both markers included, are the part of the
// host page that is kept.
const char kEndOfHead[] = "<!-- #END OF HEAD# -->";
const char kEndOfBody[] = "<!-- #END OF BODY# -->";

// Only diagrams of a picture type get the onLoad zoom reset, the zoom bar and the print link.
bool IsPictureType(const SiteDiagram& d) { return HasPicture(d.DiagramType); }

// Where the page of a template lies in the site: its links are relative to that folder.
enum class PageFolder { kTop, kDgrs, kEtc };
// The folder tells AssetOf where a template's page lies, so that its relative links can be
// resolved from there.
struct TemplateFile {
  const char* name;
  PageFolder folder;
};
// CheckInstallData reads every template in this list, so that each of them is cached and checked
// before anything is written. A template that the export uses but that is not listed here would
// only be read when its page is made.
const TemplateFile kTemplateFiles[] = {
    {"reportstart.htt", PageFolder::kEtc},      {"reportend.htt", PageFolder::kEtc},
    {"frontpagestart.htt", PageFolder::kTop},   {"frontpageend.htt", PageFolder::kTop},
    {"diagrampagehead.htt", PageFolder::kDgrs}, {"diagrampagefooter.htt", PageFolder::kDgrs},
    {"treepagehead.htt", PageFolder::kEtc},     {"framepage.htt", PageFolder::kTop},
    {"top.htt", PageFolder::kEtc},              {"menubar.htt", PageFolder::kEtc},
    {"splitter.htt", PageFolder::kEtc},         {"dictpagehead.htt", PageFolder::kEtc},
};

// Pages the export writes into the etc folder (without the extension).
const char* const kEtcPages[] = {"treefull", "treeshrt", "top",     "menubar",  "splitter",
                                 "dict",     "dict_n",   "dict_t", "perflist", "diagramlist"};
// Scripts the export writes there beside the assets.
const char kSearchIndexFile[] = "searchindex.js";
// These two scripts and the kEtcPages are written by the export itself, so AssetOf does not count
// them as assets that the installation must provide.
const char kLegendFile[] = "legend.js";

// The values of the href and src attributes in a line of a template.
std::vector<std::string> LinkTargets(const std::string& line) {
  std::vector<std::string> out;
  // The attributes are searched one after the other, so every href value comes before every src
  // value in the result, not in the order they stand in the line.
  for (const char* attr : {"href", "src"}) {
    const std::string key = std::string(attr);
    for (size_t at = FindText(line, key); at != std::string::npos; at = FindText(line, key, at + key.size())) {
      // A match counts only at the start of the line or after a space or tab. So "xhref" or
      // "data-src" is skipped, and so is an attribute that follows a quote directly.
      if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t') continue;  // part of another name
      size_t i = at + key.size();
      while (i < line.size() && line[i] == ' ') ++i;
      // A name with no '=' after it is not an attribute; the search goes on with the next
      // occurrence.
      if (i >= line.size() || line[i] != '=') continue;
      ++i;
      while (i < line.size() && line[i] == ' ') ++i;
      // The line ends right after the '=', so there is no value left to read for this attribute.
      if (i >= line.size()) break;
      size_t end;
      // A quoted value ends at the same quote character, and an unclosed quote ends the search for
      // this attribute. An unquoted value ends at a space, a tab, '>' or the end of the line. For
      // example, <img src = 'a b.gif'> gives "a b.gif".
      if (line[i] == '"' || line[i] == '\'') {
        end = line.find(line[i], i + 1);
        if (end == std::string::npos) break;
        ++i;
      } else {
        end = line.find_first_of(" \t>", i);
        if (end == std::string::npos) end = line.size();
      }
      out.push_back(line.substr(i, end - i));
    }
  }
  return out;
}

// Folder segments of a relative path ("a\b/c" -> a, b, c).
std::vector<std::string> Segments(std::string_view path) {
  // An empty path gives one empty segment, and a leading or doubled separator gives empty segments
  // too. AssetOf skips these.
  std::vector<std::string> out;
  std::string cur;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

// The lines of a text as SplitLines cuts them (at CR LF, LF or CR; a final line break adds no
// empty line), as views into the text.
void LineViews(std::string_view text, std::vector<std::string_view>* lines) {
  // The views point into text, so text must outlive them. MakeDiagramPage keeps its text in
  // source_text_ for that reason.
  lines->clear();
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    lines->push_back(text.substr(start, i - start));
    // CR LF counts as one line break, not two.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // "a\nb" gives "a" and "b", "a\n" gives just "a", and "a\n\n" gives "a" and "".
  if (start < text.size()) lines->push_back(text.substr(start));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string EscapeHtml(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendEscapedHtml(&out, s);
  return out;
}

std::string EscapeAttr(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendEscapedAttr(&out, s);
  return out;
}

// The output fits inside single- or double-quoted script strings. Control bytes and DEL become
// \xNN, so a tab becomes \x09. Bytes of 0x80 and above pass through unchanged, which keeps UTF-8
// text intact.
std::string EscapeJs(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '\\') out += "\\\\";
    else if (c == '"') out += "\\\"";
    else if (c == '\'') out += "\\'";
    else if (u < 0x20 || u == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", u);
      out += buf;
    } else {
      out += c;
    }
  }
  return out;
}

std::string UnderscoreToSpace(std::string_view s) { return ReplaceAll(s, "_", " "); }

// The order matters here. HTML escaping comes first, so that the & of the &nbsp; put in for
// underscores is not escaped again. Script escaping comes last, for the string literal in the tree
// script. For example, "A_B<" becomes A&nbsp;B&lt;.
std::string TreeNodeText(std::string_view name) {
  return EscapeJs(ReplaceAll(EscapeHtml(name), "_", "&nbsp;"));
}

// The placeholders are applied in list order. The loop stops early once the text has no "%%%"
// left, so a line without placeholders costs a single search.
std::string ExpandLine(std::string_view line, const std::vector<Placeholder>& list) {
  std::string out(line);
  for (const Placeholder& p : list) {
    if (out.find("%%%") == std::string::npos) break;
    out = ReplaceAllText(out, "%%%" + p.name + "%%%", p.value);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Pictures

void GifSize(FileSystem& fs, const std::string& file, int* width, int* height) {
  // The first ten bytes of a GIF hold the width and height as little-endian 16-bit numbers at
  // offsets 6 and 8. For example, the bytes 0x20 0x03 give 800. A file that cannot be read, or one
  // shorter than ten bytes, is taken as 100 by 100.
  std::string head;
  if (!fs.Read(file, &head, 10).ok() || head.size() < 10) {
    *width = *height = 100;
    return;
  }
  auto u16 = [&](size_t off) {
    return static_cast<int>(static_cast<unsigned char>(head[off]) |
                            (static_cast<unsigned char>(head[off + 1]) << 8));
  };
  *width = u16(6);
  *height = u16(8);
}

namespace {

// Returns the width that keeps the aspect ratio and fits within maxW by maxH; a picture that
// already fits keeps its width. For 1600x800 in 1000x1000, 1.6 >= 0.8 gives 1000. For 800x1600,
// the height limits, giving 1000*800/1600 = 500. The 64-bit product keeps maxH*W from overflowing.
int FitWidth(int W, int H, int maxW, int maxH) {
  if (W <= maxW && H <= maxH) return W;
  if (static_cast<double>(W) / maxW >= static_cast<double>(H) / maxH) return maxW;
  return static_cast<int>(static_cast<int64_t>(maxH) * W / H);
}

}  // namespace

// Each zoom is the fitted width over the picture's width, for portrait (P) and landscape (L). For
// a size of zero or less, the zooms stay as PrintFit sets them.
PrintFit ComputeFit(int W, int H, const ExportSettings& s) {
  PrintFit f;
  if (W <= 0 || H <= 0) {
    // A picture header without a size would give no sensible zoom; print it as it is.
    f.PW = f.LW = W;
    return f;
  }
  f.PW = FitWidth(W, H, s.maxWP, s.maxHP);
  f.LW = FitWidth(W, H, s.maxWL, s.maxHL);
  f.zoomP = static_cast<double>(f.PW) / W;
  f.zoomL = static_cast<double>(f.LW) / W;
  return f;
}

// The link uses the orientation in which the picture prints larger, and a tie goes to landscape.
// For 2000x1000 with portrait limits of 700x1000 and landscape limits of 1000x700, portrait fits
// 700 wide (zoom 0.35) and landscape 1000 wide (zoom 0.5), so "Print (L)" is chosen. %f writes six
// decimals.
std::string PrintLink(int W, int H, const ExportSettings& s) {
  PrintFit f = ComputeFit(W, H, s);
  if (f.zoomP > f.zoomL)
    return Fmt("<a href=\"#\" onClick=\"document.images.bilde.style.zoom='%f';setTimeout('window.print();', 300);\">Print (P)</a>",
               f.zoomP);
  return Fmt("<a href=\"#\" onClick=\"document.images.bilde.style.zoom='%f';setTimeout('window.print();', 300);\">Print (L)</a>",
             f.zoomL);
}

// ---------------------------------------------------------------------------------------------
// Folder copy

Status RecursiveCopier::CopyFiles(const std::string& source_pattern, const std::string& dest_folder) {
  // Only the folder part of the pattern is used, and its file mask is dropped. Every entry of the
  // folder is copied, subject only to a left-out test.
  std::string from = ExcludeTrailingBackslash(ExtractFilePath(source_pattern));
  if (!fs_.IsDir(from)) return Status::Error("Cannot copy \"" + source_pattern + "\": the folder does not exist.");
  return CopyFolder(from, ExcludeTrailingBackslash(dest_folder), nullptr);
}

Status RecursiveCopier::CopyFilesExcept(const std::string& source_pattern, const std::string& dest_folder,
                                        const LeftOut& left_out) {
  std::string from = ExcludeTrailingBackslash(ExtractFilePath(source_pattern));
  if (!fs_.IsDir(from)) return Status::Error("Cannot copy \"" + source_pattern + "\": the folder does not exist.");
  return CopyFolder(from, ExcludeTrailingBackslash(dest_folder), &left_out);
}

// Creates the destination folder first, then copies entry by entry, going into subfolders. It
// stops at the first failure, and the files copied before it stay. left_out is asked at every
// level, with the source folder of that level as its first argument.
Status RecursiveCopier::CopyFolder(const std::string& from, const std::string& to, const LeftOut* left_out) {
  if (!fs_.IsDir(to)) {
    Status st = fs_.MakeDirs(to);
    if (!st.ok()) return st;
  }
  std::vector<DirEntry> entries;
  Status st = fs_.List(from, &entries);
  if (!st.ok()) return st;
  for (const DirEntry& e : entries) {
    if (left_out && (*left_out)(from, e)) continue;
    std::string src = from + "\\" + e.name, dst = to + "\\" + e.name;
    if (e.is_link) {
      // Made again as the link where the system allows, never entered: a link may lead out of
      // the folder or back into it.
      if (!fs_.IsFile(dst) && !fs_.IsDir(dst) && !fs_.IsLink(dst)) fs_.CopyLink(src, dst);
      continue;
    }
    st = e.is_dir ? CopyFolder(src, dst, left_out) : fs_.Copy(src, dst, true);
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

// ---------------------------------------------------------------------------------------------
// The exporter

SiteExporter::SiteExporter(const SiteModel& model, TypeTexts& types, FileSystem& fs,
                           FolderCopier& copier, Clock& clock, ExportSettings settings,
                           std::string program_folder)
    : m_(model), types_(types), fs_(fs), copier_(copier), clock_(clock), s_(std::move(settings)),
      program_folder_(ExcludeTrailingBackslash(program_folder)),
      dgrs_link_("../" + UrlEncode(s_.dgrs, true) + "/"),
      ext_link_("." + UrlEncode(s_.ext)),
      dict_link_("../" + UrlEncode(s_.etc, true) + "/dict.") {}

// A diagram's page file is its ISN as a six-wide number followed by the extension, written
// URL-encoded. Prepare builds the default file name with "%6d", which gives the same name for
// six-digit numbers.
void SiteExporter::PutPageFile(PageText& page, int32_t isn) const {
  char buf[PageText::kNumSize];
  page.Url(PageText::NumText(isn, 6, buf)).Put(ext_link_);
}

// Must run before any template is read, because it empties the template cache whose lines hold the
// expanded placeholders. The default diagram is the first diagram of type 14, or failing that the
// first diagram.
void SiteExporter::Prepare(const std::string& title) {
  int pick = 0;
  for (int i = 1; i <= m_.Count() && !pick; ++i)
    if (m_.GetDiagram(i).DiagramType == 14) pick = i;
  if (!pick && m_.Count() > 0) pick = 1;
  if (pick) {
    // For ISN 123456 with the extension html, this gives "123456.html". The defaultdiagram
    // placeholder then carries it URL-encoded.
    default_file_ = Fmt("%6d.", m_.GetDiagram(pick).ISN) + s_.ext;
  } else {
    // No diagram: the diagram list stands in for the default diagram, seen from dgrs.
    default_file_ = "../" + s_.etc + "/diagramlist." + s_.ext;
  }
  templates_.clear();
  // Values that templates put into link targets are URL-encoded; the others are page text.
  placeholders_ = {
      {"defaultdiagram", UrlEncode(default_file_, true)},
      {"modelname", EscapeAttr(m_.ModelName)},
      {"modeltitle", EscapeAttr(title)},
      {"modelpath", EscapeAttr(m_.ModelPath)},
      {"exportdate", clock_.ShortDate()},
      {"dgrsfolder", UrlEncode(s_.dgrs, true)},
      {"etcfolder", UrlEncode(s_.etc, true)},
      {"htmlext", UrlEncode(s_.ext)},
      {"pagetitle", ""},
  };
}

// Returns a pointer into templates_ that stays valid until Prepare clears the cache. A read that
// fails caches nothing, so the next call tries to read the file again.
Status SiteExporter::Template(const std::string& template_name, const Lines** lines) {
  // A template is read once per export; every diagram page uses the same two.
  auto it = templates_.find(template_name);
  if (it == templates_.end()) {
    std::string text;
    Status st = fs_.Read(program_folder_ + "\\snippets\\" + template_name, &text);
    if (!st.ok()) return st;
    Lines expanded;
    for (const std::string& line : SplitLines(text)) expanded.push_back(ExpandLine(line, placeholders_));
    it = templates_.emplace(template_name, std::move(expanded)).first;
  }
  *lines = &it->second;
  return Status::Ok();
}

Status SiteExporter::ExpandTemplate(Lines& list, const std::string& template_name) {
  const Lines* lines;
  Status st = Template(template_name, &lines);
  if (st.ok()) list.insert(list.end(), lines->begin(), lines->end());
  return st;
}

Status SiteExporter::ExpandTemplate(PageText& page, const std::string& template_name) {
  const Lines* lines;
  Status st = Template(template_name, &lines);
  if (st.ok()) page.PutLines(*lines);
  return st;
}

// When the write fails, RemoveRemains is given the path and the text, and the write's own status
// is returned.
Status SiteExporter::WritePage(const std::string& path, std::string_view text) {
  Status st = fs_.Write(path, text);
  if (!st.ok()) RemoveRemains(fs_, path, text);
  return st;
}

// Turns a link found in a template page of the given folder into the path of an asset below etc,
// written with backslashes. With dgrs "dgrs" and etc "etc", a dgrs page linking
// "../etc/images/a%20b.gif?x" gives "images\a b.gif". The resolution starts at [dgrs], ".." pops
// it, and the rest is pushed.
bool SiteExporter::AssetOf(const std::string& link, int page_folder, std::string* asset) const {
  std::string path = link.substr(0, link.find_first_of("#?"));
  size_t colon = path.find(':'), slash = path.find('/');
  // A colon before the first slash marks a scheme such as http: or javascript:, while a colon
  // after a slash belongs to the path.
  if (path.empty() || path[0] == '/' || (colon != std::string::npos && (slash == std::string::npos || colon < slash)))
    return false;  // another site, a script, or an absolute path
  std::string decoded;
  if (!UrlDecode(path, &decoded)) return false;
  std::vector<std::string> at;  // where the page lies, from the site's top folder
  if (page_folder == static_cast<int>(PageFolder::kDgrs)) at = Segments(s_.dgrs);
  if (page_folder == static_cast<int>(PageFolder::kEtc)) at = Segments(s_.etc);
  for (const std::string& seg : Segments(decoded)) {
    if (seg.empty() || seg == ".") continue;
    if (seg != "..") {
      at.push_back(seg);
    } else if (at.empty()) {
      return false;  // outside the site
    } else {
      at.pop_back();
    }
  }
  const std::vector<std::string> etc = Segments(s_.etc);
  // The target must lie strictly below the etc folder. Links to the top folder or to dgrs, and the
  // etc folder itself, are not assets.
  if (at.size() <= etc.size()) return false;
  for (size_t i = 0; i < etc.size(); ++i)
    if (!SameText(at[i], etc[i])) return false;
  // Direct children of etc that the export writes itself are excluded. Files in subfolders of etc
  // are always assets.
  if (at.size() == etc.size() + 1) {
    for (const char* page : kEtcPages)
      if (SameText(at.back(), std::string(page) + "." + s_.ext)) return false;
    if (SameText(at.back(), kSearchIndexFile) || SameText(at.back(), kLegendFile)) return false;
  }
  asset->clear();
  for (size_t i = etc.size(); i < at.size(); ++i) *asset += (asset->empty() ? "" : "\\") + at[i];
  return true;
}

// Going through ExpandTemplate reads and caches every listed template, which lets later template
// reads ignore their status. Every missing file is gathered into one message instead of stopping
// at the first one.
Status SiteExporter::CheckInstallData() {
  std::vector<std::string> missing;
  // The tree pages' pictures, and every file of the etc folder that a template links to.
  std::set<std::string> assets = {"images\\iconDesktop.gif", "images\\folder.gif"};
  for (const TemplateFile& t : kTemplateFiles) {
    Lines lines;
    if (!ExpandTemplate(lines, t.name).ok()) {
      missing.push_back(std::string("snippets\\") + t.name);
      continue;
    }
    for (const std::string& line : lines) {
      for (const std::string& link : LinkTargets(line)) {
        std::string asset;
        if (AssetOf(link, static_cast<int>(t.folder), &asset)) assets.insert(asset);
      }
    }
  }
  for (const std::string& a : assets)
    if (!fs_.IsFile(program_folder_ + "\\assets\\" + a)) missing.push_back("assets\\" + a);
  if (missing.empty()) return Status::Ok();
  std::string list;
  for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
  return Status::Error("The export cannot start: files of the program's installation are missing or cannot be read in \"" +
                       program_folder_ + "\": " + list + ".");
}

// ---------------------------------------------------------------------------------------------
// Diagram pages

std::string SiteExporter::CurrentPath(int pos) {
  PageText path;
  PutCurrentPath(path, pos);
  return path.text();
}

// parent_of_ maps each position to its parent's position (0 for none), and crumbs_ holds each
// diagram's linked name followed by " --> ". Both are rebuilt when their size differs from the
// diagram count.
void SiteExporter::PutCurrentPath(PageText& path, int pos) {
  if (crumbs_.size() != static_cast<size_t>(m_.Count())) {
    // Each diagram's parent and its link on its children's pages, made once per export.
    parent_of_.assign(m_.Count(), 0);
    crumbs_.assign(m_.Count(), std::string());
    PageText crumb;
    for (int at = 1; at <= m_.Count(); ++at) {
      const SiteDiagram& d = m_.GetDiagram(at);
      // A ParentISN below 100001 means the diagram has no parent.
      if (d.ParentISN >= 100001) parent_of_[at - 1] = m_.FindEarlierDiagram(d.ParentISN, at);
      crumb.Clear();
      crumb.Put("<a href=\"");
      PutPageFile(crumb, d.ISN);
      crumbs_[at - 1] = crumb.Put("\">").Html(UnderscoreToSpace(d.Name)).Put("</a> --&gt; ").text();
    }
  }
  // The ancestors from the parent up; each is an earlier diagram, so the walk ends.
  std::vector<int>& up = path_up_;
  up.clear();
  // Collects the ancestors from the parent upward, then prints them from the top down. For
  // position 5 with parent 3, whose parent is 1, up is [3, 1] and the path reads "D1 --> D3 -->
  // D5's name".
  for (int at = parent_of_[pos - 1]; at; at = parent_of_[at - 1]) up.push_back(at);
  for (auto it = up.rbegin(); it != up.rend(); ++it) path.Put(crumbs_[*it - 1]);
  path.Html(UnderscoreToSpace(m_.GetDiagram(pos).Name));
}

// Builds the page in the shared page_ buffer, so it must not run while page_ holds another page.
Status SiteExporter::RewriteDiagramPage(const std::string& source, const std::string& target) {
  Status st = MakeDiagramPage(source, page_);
  if (!st.ok()) return st;
  bytes_written_ += page_.size();
  return WritePage(target, page_.text());
}

// The page's diagram is found from the file name up to its first dot. If that is not a number, or
// no diagram has that ISN, d is null and the title is taken from the source's <title> instead.
Status SiteExporter::MakeDiagramPage(const std::string& source, PageText& page) {
  std::string base = ExtractFileName(source);
  base = base.substr(0, base.find('.'));
  int pos = 0;
  int32_t isn = 0;
  if (TryStrToInt(base, &isn)) pos = m_.FindDiagram(isn);
  const SiteDiagram* d = pos ? &m_.GetDiagram(pos) : nullptr;

  Status st = fs_.Read(source, &source_text_);
  if (!st.ok()) return st;
  // The views point into source_text_, and both are members reused for each page.
  std::vector<std::string_view>& src = source_lines_;
  LineViews(source_text_, &src);
  page.Clear();
  size_t head = src.size();
  for (size_t i = 0; i < src.size(); ++i) {
    if (SameText(src[i], kEndOfHead)) {
      head = i;
      break;
    }
  }
  // A page without the head marker is copied line by line, with only its line breaks rewritten.
  if (head == src.size()) {
    for (std::string_view line : src) page.Line(line);
    return Status::Ok();
  }

  std::string title;
  if (d) {
    title = EscapeHtml(d->Title);
    // An empty Title is replaced by the long type name followed by the name in italics, with
    // underscores turned into spaces.
    if (d->Title.empty())
      title = EscapeHtml(types_.LongTypeName(d->DiagramType, d->SubType)) + " <em>" +
              EscapeHtml(UnderscoreToSpace(d->Name)) + "</em>";
  } else {
    for (std::string_view line : src) {
      // Only the first line that starts with <title> is looked at. If the closing tag is not on
      // that same line, the title stays empty.
      if (line.size() >= 7 && StartsText("<title>", line)) {
        size_t end = FindText(line, "</title>", 7);
        if (end != std::string::npos) title = std::string(line.substr(7, end - 7));
        break;
      }
    }
  }

  page.Line("<html><head>");
  page.Put("<title>").Put(title).Line("</title>");
  st = ExpandTemplate(page, "diagrampagehead.htt");
  if (!st.ok()) return st;
  page.Line("</head>");
  bool picture = d && IsPictureType(*d);
  page.Line(picture ? "<body onLoad=\"document.images.bilde.style.zoom='1.0';\">" : "<body>");
  page.Put("<h1 class=\"dgrtitle\">").Put(title).Line("</h1>");
  if (d && d->ParentISN >= 100001) {
    page.Put("<p class=\"dgrcurrpath\">");
    PutCurrentPath(page, pos);
    page.Line("</p>");
  }
  if (picture) {
    int W, H;
    // The picture is the GIF with the page's base name beside the source page. If it is missing,
    // GifSize gives 100x100 and the print link is worked out for that size.
    GifSize(fs_, ChangeFileExt(source, ".gif"), &W, &H);
    page.Line("<!-- zoom start -->");
    page.Put(
        "<p class=\"dgrzoombar\">"
        "<a href=\"#\" onClick=\"document.images.bilde.style.zoom=document.images.bilde.style.zoom*1.1;\">Zoom in</a>"
        " - - "
        "<a href=\"#\" onClick=\"document.images.bilde.style.zoom=document.images.bilde.style.zoom/1.1;\">Zoom out</a>"
        " - - "
        "<a href=\"#\" onClick=\"document.images.bilde.style.zoom=1.0;\">Zoom to 100 %</a>"
        " - - ");
    page.Put(PrintLink(W, H, s_)).Line("</p>");
    page.Line("<!-- zoom end -->");
  }
  size_t body = src.size();
  for (size_t i = 0; i < src.size(); ++i) {
    if (SameText(src[i], kEndOfBody)) {
      body = i;
      break;
    }
  }
  // The body is kept only when its marker comes after the head marker; otherwise the page has no
  // body between the template parts.
  if (body != src.size() && body > head) {
    // Links to the dictionary page lead into the etc folder.
    const std::string_view from = "../dict.";
    for (size_t i = head; i <= body; ++i) {
      std::string_view line = src[i];
      size_t done = 0;
      // Each "../dict." in the kept lines is rewritten to point into the etc folder. With etc
      // "etc", "../dict.html#x" becomes "../etc/dict.html#x".
      for (size_t at = line.find(from); at != std::string_view::npos; at = line.find(from, done)) {
        page.Put(line.substr(done, at - done)).Put(dict_link_);
        done = at + from.size();
      }
      page.Put(line.substr(done)).End();
    }
  }
  st = ExpandTemplate(page, "diagrampagefooter.htt");
  if (!st.ok()) return st;
  page.Line("</body></html>");
  return Status::Ok();
}

// ---------------------------------------------------------------------------------------------
// Trees, diagram list, front page

void SiteExporter::WriteTreeScript(Lines& list, bool short_tree, const std::string& default_file) {
  PageText page(true);
  WriteTreeScript(page, short_tree, default_file);
  page.AppendTo(&list);
}

void SiteExporter::WriteTreeScript(PageText& list, bool short_tree, const std::string& default_file) {
  list.Line("<script type=\"text/javascript\">");
  list.Line("");
  list.Line("  var objTree = new jsTree;");
  list.Line("");
  list.Put("  objTree.createRoot(\"images/iconDesktop.gif\", \"").Put(EscapeJs(EscapeHtml(m_.ModelName)));
  list.Put("\", \"").Put(EscapeJs(dgrs_link_ + UrlEncode(default_file, true))).Line("\", \"mainFrame\");");
  // A node may only name a parent whose node the script has already made; otherwise the
  // browser stops the whole script. So a diagram hangs under its nearest ancestor that has a
  // node (a task details diagram left out of the short tree has none), or under the root when
  // its parent is not an earlier diagram.
  std::vector<int> node_of(m_.Count() + 1, 0);  // position whose node stands for a diagram
  PageText link;
  for (int i = 1; i <= m_.Count(); ++i) {
    const SiteDiagram& d = m_.GetDiagram(i);
    int parent = d.ParentISN >= 100001 ? m_.FindEarlierDiagram(d.ParentISN, i) : 0;
    int anchor = parent ? node_of[parent] : 0;
    // The short tree leaves out type 15 diagrams. Such a diagram's node_of entry points to its own
    // anchor, so its children hang under the nearest shown ancestor.
    if (short_tree && d.DiagramType == 15) {
      node_of[i] = anchor;
      continue;
    }
    node_of[i] = i;
    // The short name is cached by type*256+subtype, and the cached string is the one used.
    std::string& seen = short_seen_[d.DiagramType * 256 + d.SubType];
    seen = types_.ShortTypeName(d.DiagramType, d.SubType);
    const std::string type = EscapeJs(EscapeHtml(seen));
    link.Clear();
    link.Put(dgrs_link_);
    PutPageFile(link, d.ISN);
    // Each node's script variable is "obj" followed by the six-wide ISN. A child refers to its
    // anchor by that same name, which the anchor's own line has already defined.
    list.Put("  var obj").Num(d.ISN, 6);
    if (anchor)
      list.Put(" = obj").Num(m_.GetDiagram(anchor).ISN, 6).Put(".addChild(\"images/folder.gif\", \"<b>");
    else
      list.Put(" = objTree.root.addChild(\"images/folder.gif\", \"<b>");
    list.Put(type).Put("</b> ").Put(TreeNodeText(d.Name)).Put("\", \"").Put(EscapeJs(link.text()));
    list.Line("\", \"mainFrame\");");
  }
  list.Line("");
  list.Line("  function doLoad() {");
  list.Line("    objTree.buildDOM();");
  list.Line("  }");
  list.Line("</script>");
}

void SiteExporter::BuildDiagramList(Lines& list) {
  PageText page(true);
  BuildDiagramList(page);
  page.AppendTo(&list);
}

void SiteExporter::BuildDiagramList(PageText& list) {
  list.Line("<table border=\"1\">");
  list.Put("<h1>Diagram list for the model \"").Html(m_.ModelName).Line("\"</h1>");
  list.Line("<thead><th>Nr</th><th>Diagram File</th><th>Name</th><th>Short Type</th><th>Long Type</th><th>Title</th></thead>");
  // The file column shows the page name as it is and links it URL-encoded.
  for (int i = 1; i <= m_.Count(); ++i) {
    const SiteDiagram& d = m_.GetDiagram(i);
    const int key = d.DiagramType * 256 + d.SubType;
    const std::string& shrt = short_seen_[key] = types_.ShortTypeName(d.DiagramType, d.SubType);
    const std::string& lng = long_seen_[key] = types_.LongTypeName(d.DiagramType, d.SubType);
    // The Nr column is the diagram's position in the model, starting at 1.
    list.Put("<tr><td>").Num(i).Put("</td><td><a href=\"").Put(dgrs_link_);
    PutPageFile(list, d.ISN);
    list.Put("\">").Num(d.ISN, 6).Put(".").Html(s_.ext).Put("</a></td><td>").Html(d.Name).Put("</td><td>");
    list.Html(shrt).Put("</td><td>").Html(lng).Put("</td><td>").Html(d.Title).Line("&nbsp;</td></tr>");
  }
  list.Line("</table>");
}

Status SiteExporter::BuildDiagramListPage(Lines& list) {
  PageText page(true);
  Status st = BuildDiagramListPage(page);
  page.AppendTo(&list);
  return st;
}

Status SiteExporter::BuildDiagramListPage(PageText& list) {
  Status st = ExpandTemplate(list, "reportstart.htt");
  if (!st.ok()) return st;
  BuildDiagramList(list);
  return ExpandTemplate(list, "reportend.htt");
}

void SiteExporter::BuildFrontPage(Lines& list) {
  PageText page(true);
  BuildFrontPage(page);
  page.AppendTo(&list);
}

void SiteExporter::BuildFrontPage(PageText& list) {
  if (m_.HasDescription) {
    list.Line("<p class=\"modeldescription\">");
    for (const std::string& line : m_.Description) list.Html(line).Line("<br />");
    list.Line("</p>");
  } else {
    list.Line("---place your description here, or enter a model description in the repository window---");
  }
  list.Line("<hr />");
  list.Line("<h2>Main links for the model:</h2>");
  list.Put("<a href=\"").Url("index." + s_.ext).Line("\">View and navigate the model</a>");
  bool any = false;
  for (const SiteDiagram& d : m_.Presentations) {
    // Only presentations of type 22 and subtype 5 count as voice presentations. The heading and
    // the list are opened only when the first one is found.
    if (d.DiagramType != 22 || d.SubType != 5) continue;
    if (!any) {
      list.Line("<p>Watch the voice presentations for this model:</p>");
      list.Line("<ul>");
      any = true;
    }
    list.Put("<li><a href=\"").Url(d.Name + "." + s_.ext).Put("\" target=\"_blank\">");
    list.Html(UnderscoreToSpace(d.Name)).Line("</a></li>");
  }
  if (any) list.Line("</ul>");
  list.Line("<h2>Other links:</h2>");
  // The front page lies in the top folder, so its links to etc pages start with the URL-encoded
  // etc folder.
  const std::string etc = UrlEncode(s_.etc, true) + "/";
  list.Put("<p><a href=\"").Put(etc).Url("diagramlist." + s_.ext).Line("\">Diagram list</a></p>");
  list.Put("<p><a href=\"").Put(etc).Url("dict." + s_.ext).Line("\">Data dictionary</a></p>");
}

Status SiteExporter::BuildFrontPagePage(Lines& list) {
  PageText page(true);
  Status st = BuildFrontPagePage(page);
  page.AppendTo(&list);
  return st;
}

Status SiteExporter::BuildFrontPagePage(PageText& list) {
  Status st = ExpandTemplate(list, "frontpagestart.htt");
  if (!st.ok()) return st;
  BuildFrontPage(list);
  return ExpandTemplate(list, "frontpageend.htt");
}

Status SiteExporter::BuildTreePage(PageText& page, bool short_tree) {
  page.Line("<html><head>");
  Status st = ExpandTemplate(page, "treepagehead.htt");
  if (!st.ok()) return st;
  // The tree's root links to default_file_, which Prepare set, so Prepare must have run first.
  WriteTreeScript(page, short_tree, default_file_);
  page.Line("</head><body onload=\"doLoad()\">");
  page.Put("<h1>Model <em>").Html(m_.ModelName).Line(short_tree ? "</em> (Short tree)</h1>" : "</em> (Full tree)</h1>");
  page.Line("<noscript>You should enable Javascript to see the model tree</noscript>");
  page.Line("</body></html>");
  return Status::Ok();
}

// The head is gathered in the page first and given to QueuedFile. After that, StreamTo sends the
// rest of the output to the file while the lists are built. Mode 0 builds the list by name; modes
// 1 and 2 go to BuildByType.
void SiteExporter::WriteDictPage(WriteBehind& writes, const std::string& path, PageText& page,
                                 const std::string& title, bool with_base, int mode) {
  page.Line("<html><head>");
  page.Put("<title>").Put(title).Line("</title>");
  // Every template was read before the export began.
  (void)ExpandTemplate(page, "dictpagehead.htt");
  if (with_base) page.Line("<base target=\"mainFrame\">");
  page.Line("</head><body>");
  // The lists are large: they go to the file while they are made.
  QueuedFile out(writes, fs_, path, page.text());
  page.StreamTo(&out);
  if (mode == 0) {
    BuildByName(page, page);
  } else {
    BuildByType(page, page, mode, page);
  }
  page.Line("</body></html>");
  (void)page.Flush();
  // The streamed byte count is used here, since the page no longer holds all of its text.
  bytes_written_ += page.streamed();
  (void)out.Close();
}

// ---------------------------------------------------------------------------------------------
// The whole site

Status SiteExporter::CheckTargetFolder(FileSystem& fs, const std::string& target, const std::string& source) {
  // The target is trimmed before it is used, while messages quote it as it was given.
  std::string t = std::string(Trim(target));
  if (t.empty()) return Status::Error("Please enter the target folder of the export.");
  t = ExcludeTrailingBackslash(t);
  // A target that is empty once its trailing backslash is removed, such as "\", is refused.
  if (t.empty() || fs.IsFile(t))
    return Status::Error("The target folder \"" + target + "\" cannot be used: it is not a folder.");
  if (!source.empty()) {
    // Inside the HTML folder however the two are written (relative or absolute, "." and "..",
    // short names) or reached (links): the copy would copy its own output again.
    PathSystem& paths = SystemPaths();
    std::string real_target = paths.Resolved(t, true), real_source = paths.Resolved(source, true);
    // When either path cannot be resolved, a text prefix test takes over, with slashes made into
    // backslashes. The trailing backslash keeps "C:\site2" from counting as inside "C:\site". A
    // target equal to the source counts as inside.
    bool inside = real_target.empty() || real_source.empty()
                      ? StartsText(IncludeTrailingBackslash(ReplaceAll(source, "/", "\\")),
                                   IncludeTrailingBackslash(ReplaceAll(t, "/", "\\")))
                      : PathWithin(real_target, real_source);
    if (inside)
      return Status::Error("The target folder \"" + target +
                           "\" lies inside the model's HTML folder; please choose another folder.");
  }
  if (!fs.IsDir(t)) {
    Status st = fs.MakeDirs(t);
    // The folder is checked again after MakeDirs, so a creation that reports success but leaves no
    // folder is refused too.
    if (!st.ok() || !fs.IsDir(t))
      return Status::Error("The target folder \"" + target + "\" cannot be created. " + st.message());
  }
  return Status::Ok();
}

// The size is read before Take hands the page's text to the queued write, which lets the page
// buffer be filled with the next page right away.
void SiteExporter::QueuePage(WriteBehind& writes, const std::string& path, PageText& page) {
  bytes_written_ += page.size();
  const size_t bytes = page.size();
  writes.Queue([this, path, text = page.Take()] { return WritePage(path, text); }, bytes);
}

ExportResult SiteExporter::ExportSite(const std::string& target_folder, const std::string& title,
                                      const std::string& docrefs_file) {
  ExportResult r;
  Status& st = r.status;
  // Nothing is written before the templates are read and the assets they need are there.
  Prepare(title);
  st = CheckInstallData();
  if (!st.ok()) return r;
  st = CheckTargetFolder(fs_, target_folder, m_.HtmlFolder);
  if (!st.ok()) return r;
  const std::string target = ExcludeTrailingBackslash(std::string(Trim(target_folder)));
  const std::string etc = target + "\\" + s_.etc;
  const std::string dgrs_target = target + "\\" + s_.dgrs;
  bytes_written_ = 0;

  // The pages are made here; the copies and the writing of the pages follow them in order on
  // a second thread where the file system allows (write_behind.h). The first failure of them
  // ends the export as it would have where it happened.
  WriteBehind writes(fs_.ConcurrentReads());
  // A look-up that shows a message waits for the writes before it: after a failed one the
  // export would have stopped, and shows nothing more.
  struct MayGoOn {
    ExportTypeTexts& types;
    // The callback refers to writes, which lives only until ExportSite returns. The guard removes
    // it on every return path.
    ~MayGoOn() { types.set_may_go_on(nullptr); }
  } may_go_on{types_};
  types_.set_may_go_on([&writes] { return writes.Wait().ok(); });
  // Waits for every queued change and returns their status. Callers use it once a queued change
  // has failed, and at the end of the export.
  auto failed = [&] {
    st = writes.Wait();
    return r;
  };
  // A failure of this thread's comes after the changes queued before it.
  auto fail = [&](const Status& own) {
    st = writes.Wait();
    if (st.ok()) st = own;
    return r;
  };
  auto copy = [&](WriteBehind::Change change) {
    if (copier_.MayRunAside()) writes.Queue(std::move(change));
    else writes.RunHere(change);
  };
  // Progress is told where the changes are made, when they are.
  auto report = [&](std::function<void(Progress&)> tell) {
    // Progress is told through the queue, so its steps and counts follow the writes in the order
    // they happen.
    if (progress_)
      writes.Queue([p = progress_, tell = std::move(tell)] {
        tell(*p);
        return Status::Ok();
      });
  };

  // The host's pages and pictures, then every diagram page rebuilt around its body. Without a
  // model header there is no source folder; "\*.*" would mean the root of the drive.
  const std::string source = ExcludeTrailingBackslash(m_.HtmlFolder);
  // Without a host HTML folder, no host files are copied and no diagram pages are rebuilt.
  if (!source.empty()) {
    const std::string src_dgrs = source + "\\" + s_.dgrs, page_ext = "." + s_.ext;
    auto is_page = [page_ext](const DirEntry& e) { return !e.is_dir && EndsText(page_ext, e.name); };
    // The diagram pages are written anew below, so a copy of them would only be replaced.
    report([](Progress& p) { p.Step("files of the host's folder copied", 0); });
    copy([this, source, target, src_dgrs, is_page] {
      uint64_t copied = 0;
      // CopyFolder builds folder paths as from + "\" + name, the same way src_dgrs is built, so an
      // exact comparison finds it. Only page files directly in the dgrs folder are left out, and
      // every other file copied is counted.
      return copier_.CopyFilesExcept(source + "\\*.*", target, [&](const std::string& folder, const DirEntry& e) {
        const bool left_out = folder == src_dgrs && is_page(e);
        if (progress_ && !left_out && !e.is_dir) progress_->Count(++copied);
        return left_out;
      });
    });
    std::vector<DirEntry> entries;
    // When the dgrs folder is missing or cannot be listed, no diagram pages are rebuilt and the
    // export goes on.
    if (!writes.failed() && fs_.IsDir(src_dgrs) && fs_.List(src_dgrs, &entries).ok()) {
      const auto pages = static_cast<uint64_t>(std::count_if(entries.begin(), entries.end(), is_page));
      report([pages](Progress& p) { p.Step("diagram pages", pages); });
      uint64_t rewritten = 0;
      for (const DirEntry& e : entries) {
        if (!is_page(e)) continue;
        if (writes.failed()) return failed();
        // Each page is built in page_ and queued before the next one is made.
        Status made = MakeDiagramPage(src_dgrs + "\\" + e.name, page_);
        if (!made.ok()) return fail(made);
        QueuePage(writes, dgrs_target + "\\" + e.name, page_);
        report([n = ++rewritten](Progress& p) { p.Count(n); });
      }
    }
  }
  if (writes.failed()) return failed();
  // The dgrs target folder is made even when there were no host pages, because the site's links
  // lead into it.
  writes.Queue([this, dgrs_target] { return fs_.IsDir(dgrs_target) ? Status::Ok() : fs_.MakeDirs(dgrs_target); });
  // The installation's assets are queued after the host folder's copy.
  copy([this, etc] { return copier_.CopyFiles(program_folder_ + "\\assets\\*.*", etc); });

  // The trees, frames, dictionary and lists: a few pages, the dictionary's large.
  uint64_t pages_written = 0;
  auto page_done = [&] { report([n = ++pages_written](Progress& p) { p.Count(n); }); };
  report([](Progress& p) { p.Step("other pages written", 0); });
  PageText& page = page_;
  // The full tree comes first, then the short tree, which leaves out type 15 diagrams.
  for (bool short_tree : {false, true}) {
    if (writes.failed()) return failed();
    page.Clear();
    Status made = BuildTreePage(page, short_tree);
    if (!made.ok()) return fail(made);
    QueuePage(writes, etc + (short_tree ? "\\treeshrt." : "\\treefull.") + s_.ext, page);
    page_done();
  }

  struct TemplatePage {
    const char* tmpl;
    std::string file;
  };
  // The frame page goes to the top folder, and the other template pages go to etc.
  const TemplatePage pages[] = {
      {"framepage.htt", target + "\\index." + s_.ext},
      {"top.htt", etc + "\\top." + s_.ext},
      {"menubar.htt", etc + "\\menubar." + s_.ext},
      {"splitter.htt", etc + "\\splitter." + s_.ext},
  };
  for (const TemplatePage& p : pages) {
    if (writes.failed()) return failed();
    page.Clear();
    Status made = ExpandTemplate(page, p.tmpl);
    if (!made.ok()) return fail(made);
    QueuePage(writes, p.file, page);
    page_done();
  }

  struct DictPage {
    const char* file;
    const char* title;
    bool base;
    int mode;
  };
  // The file names match kEtcPages, so AssetOf never mistakes these pages for assets.
  const DictPage dicts[] = {
      {"dict", "Data dictionary", false, 0},
      {"dict_n", "Data dictionary (by name)", true, 0},
      {"dict_t", "Data dictionary (by type)", true, 2},
      {"perflist", "Performer List", true, 1},
  };
  for (const DictPage& p : dicts) {
    if (writes.failed()) return failed();
    page.Clear();
    WriteDictPage(writes, etc + "\\" + p.file + "." + s_.ext, page, p.title, p.base, p.mode);
    page_done();
  }

  if (writes.failed()) return failed();
  page.Clear();
  // The front page goes to the top folder as starthere and links to index, diagramlist and dict.
  Status made = BuildFrontPagePage(page);
  if (!made.ok()) return fail(made);
  QueuePage(writes, target + "\\starthere." + s_.ext, page);
  page_done();
  if (writes.failed()) return failed();
  made = BuildDiagramListPage(page);
  if (!made.ok()) return fail(made);
  QueuePage(writes, etc + "\\diagramlist." + s_.ext, page);
  page_done();
  if (writes.failed()) return failed();
  BuildSearchIndex(page);
  QueuePage(writes, etc + "\\" + kSearchIndexFile, page);
  page_done();
  if (writes.failed()) return failed();
  BuildTreeLegend(page);
  QueuePage(writes, etc + "\\" + kLegendFile, page);
  page_done();
  if (writes.failed()) return failed();

  // The reference list comes last, to its own place; the site is complete when it fails.
  Lines refs;
  ListDocRefs(refs);
  // The reference list is written to its own path after every page of the site. Its failure gets
  // its own message, because the site itself has already been written.
  writes.Queue([this, docrefs_file, text = JoinLinesCrLf(refs)] {
    Status w = fs_.Write(docrefs_file, text);
    if (w.ok()) return w;
    RemoveRemains(fs_, docrefs_file, text);
    return Status::Error("The site is complete, but the document reference list could not be written. " + w.message());
  });
  // Waits for all queued writes, so the result carries the first failure of them, or success.
  return failed();
}

}  // namespace talvo::html
