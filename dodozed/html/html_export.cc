#include "dodozed/html/html_export.h"

#include <algorithm>
#include <cstdio>

#include "common/format.h"
#include "common/path.h"
#include "common/text.h"

namespace talvo::html {

namespace {

const char kEndOfHead[] = "<!-- #END OF HEAD# -->";
const char kEndOfBody[] = "<!-- #END OF BODY# -->";

bool IsPictureType(const SiteDiagram& d) { return HasPicture(d.DiagramType); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Text helpers

std::string EscapeHtml(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string EscapeAttr(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == '"') out += "&quot;";
    else out += EscapeHtml(std::string_view(&c, 1));
  }
  return out;
}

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

std::string TreeNodeText(std::string_view name) {
  return EscapeJs(ReplaceAll(EscapeHtml(name), "_", "&nbsp;"));
}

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

int FitWidth(int W, int H, int maxW, int maxH) {
  if (W <= maxW && H <= maxH) return W;
  if (static_cast<double>(W) / maxW >= static_cast<double>(H) / maxH) return maxW;
  return static_cast<int>(static_cast<int64_t>(maxH) * W / H);
}

}  // namespace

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
  std::string from = ExcludeTrailingBackslash(ExtractFilePath(source_pattern));
  if (!fs_.IsDir(from)) return Status::Error("Cannot copy \"" + source_pattern + "\": the folder does not exist.");
  return CopyFolder(from, ExcludeTrailingBackslash(dest_folder));
}

Status RecursiveCopier::CopyFolder(const std::string& from, const std::string& to) {
  if (!fs_.IsDir(to)) {
    Status st = fs_.MakeDirs(to);
    if (!st.ok()) return st;
  }
  std::vector<DirEntry> entries;
  Status st = fs_.List(from, &entries);
  if (!st.ok()) return st;
  for (const DirEntry& e : entries) {
    std::string src = from + "\\" + e.name, dst = to + "\\" + e.name;
    if (e.is_link) {
      // Made again as the link where the system allows, never entered: a link may lead out of
      // the folder or back into it.
      if (!fs_.IsFile(dst) && !fs_.IsDir(dst) && !fs_.IsLink(dst)) fs_.CopyLink(src, dst);
      continue;
    }
    st = e.is_dir ? CopyFolder(src, dst) : fs_.Copy(src, dst, true);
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
      program_folder_(ExcludeTrailingBackslash(program_folder)) {}

void SiteExporter::Prepare(const std::string& title) {
  int pick = 0;
  for (int i = 1; i <= m_.Count() && !pick; ++i)
    if (m_.GetDiagram(i).DiagramType == 14) pick = i;
  if (!pick && m_.Count() > 0) pick = 1;
  if (pick) {
    default_file_ = Fmt("%6d.", m_.GetDiagram(pick).ISN) + s_.ext;
  } else {
    // No diagram: the diagram list stands in for the default diagram, seen from dgrs.
    default_file_ = "../" + s_.etc + "/diagramlist." + s_.ext;
  }
  templates_.clear();
  placeholders_ = {
      {"defaultdiagram", default_file_},
      {"modelname", EscapeAttr(m_.ModelName)},
      {"modeltitle", EscapeAttr(title)},
      {"modelpath", EscapeAttr(m_.ModelPath)},
      {"exportdate", clock_.ShortDate()},
      {"dgrsfolder", s_.dgrs},
      {"etcfolder", s_.etc},
      {"htmlext", s_.ext},
      {"pagetitle", ""},
  };
}

Status SiteExporter::ExpandTemplate(Lines& list, const std::string& template_name) {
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
  list.insert(list.end(), it->second.begin(), it->second.end());
  return Status::Ok();
}

Status SiteExporter::WritePage(const std::string& path, const Lines& lines) {
  std::string text = JoinLinesCrLf(lines);
  bytes_written_ += text.size();
  return fs_.Write(path, text);
}

// ---------------------------------------------------------------------------------------------
// Diagram pages

std::string SiteExporter::CurrentPath(int pos) {
  const SiteDiagram* cur = &m_.GetDiagram(pos);
  std::string path = EscapeHtml(UnderscoreToSpace(cur->Name));
  const std::string fmt = "<a href=\"%6d." + s_.ext + "\">%s</a>";
  while (cur->ParentISN >= 100001) {
    int p = m_.FindEarlierDiagram(cur->ParentISN, pos);
    if (!p) break;
    const SiteDiagram& parent = m_.GetDiagram(p);
    path = Fmt(fmt, parent.ISN, EscapeHtml(UnderscoreToSpace(parent.Name))) + " --&gt; " + path;
    cur = &parent;
    pos = p;
  }
  return path;
}

Status SiteExporter::RewriteDiagramPage(const std::string& source, const std::string& target) {
  std::string base = ExtractFileName(source);
  base = base.substr(0, base.find('.'));
  int pos = 0;
  int32_t isn = 0;
  if (TryStrToInt(base, &isn)) pos = m_.FindDiagram(isn);
  const SiteDiagram* d = pos ? &m_.GetDiagram(pos) : nullptr;

  std::string text;
  Status st = fs_.Read(source, &text);
  if (!st.ok()) return st;
  Lines src = SplitLines(text);
  size_t head = src.size();
  for (size_t i = 0; i < src.size(); ++i) {
    if (SameText(src[i], kEndOfHead)) {
      head = i;
      break;
    }
  }
  if (head == src.size()) return WritePage(target, src);

  std::string title;
  if (d) {
    title = EscapeHtml(d->Title);
    if (d->Title.empty())
      title = EscapeHtml(types_.LongTypeName(d->DiagramType, d->SubType)) + " <em>" +
              EscapeHtml(UnderscoreToSpace(d->Name)) + "</em>";
  } else {
    for (const std::string& line : src) {
      if (line.size() >= 7 && StartsText("<title>", line)) {
        size_t end = FindText(line, "</title>", 7);
        if (end != std::string::npos) title = line.substr(7, end - 7);
        break;
      }
    }
  }

  Lines page;
  page.push_back("<html><head>");
  page.push_back("<title>" + title + "</title>");
  st = ExpandTemplate(page, "diagrampagehead.htt");
  if (!st.ok()) return st;
  page.push_back("</head>");
  bool picture = d && IsPictureType(*d);
  page.push_back(picture ? "<body onLoad=\"document.images.bilde.style.zoom='1.0';\">" : "<body>");
  page.push_back("<h1 class=\"dgrtitle\">" + title + "</h1>");
  if (d && d->ParentISN >= 100001) page.push_back("<p class=\"dgrcurrpath\">" + CurrentPath(pos) + "</p>");
  if (picture) {
    int W, H;
    GifSize(fs_, ChangeFileExt(source, ".gif"), &W, &H);
    page.push_back("<!-- zoom start -->");
    page.push_back(
        "<p class=\"dgrzoombar\">"
        "<a href=\"#\" onClick=\"document.images.bilde.style.zoom=document.images.bilde.style.zoom*1.1;\">Zoom in</a>"
        " - - "
        "<a href=\"#\" onClick=\"document.images.bilde.style.zoom=document.images.bilde.style.zoom/1.1;\">Zoom out</a>"
        " - - "
        "<a href=\"#\" onClick=\"document.images.bilde.style.zoom=1.0;\">Zoom to 100 %</a>"
        " - - " +
        PrintLink(W, H, s_) + "</p>");
    page.push_back("<!-- zoom end -->");
  }
  size_t body = src.size();
  for (size_t i = 0; i < src.size(); ++i) {
    if (SameText(src[i], kEndOfBody)) {
      body = i;
      break;
    }
  }
  if (body != src.size() && body > head) {
    const std::string to = "../" + s_.etc + "/dict.";
    for (size_t i = head; i <= body; ++i)
      page.push_back(src[i].find("../dict.") == std::string::npos ? src[i] : ReplaceAll(src[i], "../dict.", to));
  }
  st = ExpandTemplate(page, "diagrampagefooter.htt");
  if (!st.ok()) return st;
  page.push_back("</body></html>");
  return WritePage(target, page);
}

// ---------------------------------------------------------------------------------------------
// Trees, diagram list, front page

void SiteExporter::WriteTreeScript(Lines& list, bool short_tree, const std::string& default_file) {
  list.push_back("<script type=\"text/javascript\">");
  list.push_back("");
  list.push_back("  var objTree = new jsTree;");
  list.push_back("");
  list.push_back("  objTree.createRoot(\"images/iconDesktop.gif\", \"" + EscapeJs(EscapeHtml(m_.ModelName)) +
                 "\", \"../" + s_.dgrs + "/" + EscapeJs(default_file) + "\", \"mainFrame\");");
  const std::string tail = "/%6d." + s_.ext + "\", \"mainFrame\");";
  const std::string child = "  var obj%6d = obj%6d.addChild(\"images/folder.gif\", \"<b>%s</b> %s\", \"../" + s_.dgrs + tail;
  const std::string top = "  var obj%6d = objTree.root.addChild(\"images/folder.gif\", \"<b>%s</b> %s\", \"../" + s_.dgrs + tail;
  // A node may only name a parent whose node the script has already made; otherwise the
  // browser stops the whole script. So a diagram hangs under its nearest ancestor that has a
  // node (a task details diagram left out of the short tree has none), or under the root when
  // its parent is not an earlier diagram.
  std::vector<int> node_of(m_.Count() + 1, 0);  // position whose node stands for a diagram
  for (int i = 1; i <= m_.Count(); ++i) {
    const SiteDiagram& d = m_.GetDiagram(i);
    int parent = d.ParentISN >= 100001 ? m_.FindEarlierDiagram(d.ParentISN, i) : 0;
    int anchor = parent ? node_of[parent] : 0;
    if (short_tree && d.DiagramType == 15) {
      node_of[i] = anchor;
      continue;
    }
    node_of[i] = i;
    std::string type = EscapeJs(EscapeHtml(types_.ShortTypeName(d.DiagramType, d.SubType)));
    if (anchor)
      list.push_back(Fmt(child, d.ISN, m_.GetDiagram(anchor).ISN, type, TreeNodeText(d.Name), d.ISN));
    else
      list.push_back(Fmt(top, d.ISN, type, TreeNodeText(d.Name), d.ISN));
  }
  list.push_back("");
  list.push_back("  function doLoad() {");
  list.push_back("    objTree.buildDOM();");
  list.push_back("  }");
  list.push_back("</script>");
}

void SiteExporter::BuildDiagramList(Lines& list) {
  list.push_back("<table border=\"1\">");
  list.push_back("<h1>Diagram list for the model \"" + EscapeHtml(m_.ModelName) + "\"</h1>");
  list.push_back("<thead><th>Nr</th><th>Diagram File</th><th>Name</th><th>Short Type</th><th>Long Type</th><th>Title</th></thead>");
  const std::string fmt = "<tr><td>%0:d</td><td><a href=\"../" + s_.dgrs + "/%1:6d." + s_.ext + "\">%1:6d." + s_.ext +
                          "</a></td><td>%2:s</td><td>%3:s</td><td>%4:s</td><td>%5:s&nbsp;</td></tr>";
  for (int i = 1; i <= m_.Count(); ++i) {
    const SiteDiagram& d = m_.GetDiagram(i);
    std::string shrt = types_.ShortTypeName(d.DiagramType, d.SubType);
    std::string lng = types_.LongTypeName(d.DiagramType, d.SubType);
    list.push_back(Fmt(fmt, i, d.ISN, EscapeHtml(d.Name), EscapeHtml(shrt), EscapeHtml(lng), EscapeHtml(d.Title)));
  }
  list.push_back("</table>");
}

Status SiteExporter::BuildDiagramListPage(Lines& list) {
  Status st = ExpandTemplate(list, "reportstart.htt");
  if (!st.ok()) return st;
  BuildDiagramList(list);
  return ExpandTemplate(list, "reportend.htt");
}

void SiteExporter::BuildFrontPage(Lines& list) {
  if (m_.HasDescription) {
    list.push_back("<p class=\"modeldescription\">");
    for (const std::string& line : m_.Description) list.push_back(EscapeHtml(line) + "<br />");
    list.push_back("</p>");
  } else {
    list.push_back("---place your description here, or enter a model description in the repository window---");
  }
  list.push_back("<hr />");
  list.push_back("<h2>Main links for the model:</h2>");
  list.push_back("<a href=\"index." + s_.ext + "\">View and navigate the model</a>");
  Lines items;
  for (const SiteDiagram& d : m_.Presentations) {
    if (d.DiagramType != 22 || d.SubType != 5) continue;
    items.push_back("<li><a href=\"" + EscapeAttr(d.Name) + "." + s_.ext + "\" target=\"_blank\">" +
                    EscapeHtml(UnderscoreToSpace(d.Name)) + "</a></li>");
  }
  if (!items.empty()) {
    list.push_back("<p>Watch the voice presentations for this model:</p>");
    list.push_back("<ul>");
    list.insert(list.end(), items.begin(), items.end());
    list.push_back("</ul>");
  }
  list.push_back("<h2>Other links:</h2>");
  list.push_back("<p><a href=\"" + s_.etc + "/diagramlist." + s_.ext + "\">Diagram list</a></p>");
  list.push_back("<p><a href=\"" + s_.etc + "/dict." + s_.ext + "\">Data dictionary</a></p>");
}

Status SiteExporter::BuildFrontPagePage(Lines& list) {
  Status st = ExpandTemplate(list, "frontpagestart.htt");
  if (!st.ok()) return st;
  BuildFrontPage(list);
  return ExpandTemplate(list, "frontpageend.htt");
}

Status SiteExporter::BuildTreePage(Lines& page, bool short_tree) {
  page.push_back("<html><head>");
  Status st = ExpandTemplate(page, "treepagehead.htt");
  if (!st.ok()) return st;
  WriteTreeScript(page, short_tree, default_file_);
  page.push_back("</head><body onload=\"doLoad()\">");
  page.push_back(Fmt(short_tree ? "<h1>Model <em>%s</em> (Short tree)</h1>" : "<h1>Model <em>%s</em> (Full tree)</h1>",
                     EscapeHtml(m_.ModelName)));
  page.push_back("<noscript>You should enable Javascript to see the model tree</noscript>");
  page.push_back("</body></html>");
  return Status::Ok();
}

Status SiteExporter::BuildDictPage(Lines& page, const std::string& title, bool with_base, int mode) {
  page.push_back("<html><head>");
  page.push_back("<title>" + title + "</title>");
  Status st = ExpandTemplate(page, "dictpagehead.htt");
  if (!st.ok()) return st;
  if (with_base) page.push_back("<base target=\"mainFrame\">");
  page.push_back("</head><body>");
  Lines A, B, C;
  if (mode == 0) {
    BuildByName(A, B);
  } else {
    BuildByType(A, B, mode, C);
  }
  page.insert(page.end(), A.begin(), A.end());
  page.insert(page.end(), B.begin(), B.end());
  page.insert(page.end(), C.begin(), C.end());
  page.push_back("</body></html>");
  return Status::Ok();
}

// ---------------------------------------------------------------------------------------------
// The whole site

Status SiteExporter::CheckTargetFolder(FileSystem& fs, const std::string& target, const std::string& source) {
  std::string t = std::string(Trim(target));
  if (t.empty()) return Status::Error("Please enter the target folder of the export.");
  t = ExcludeTrailingBackslash(t);
  if (t.empty() || fs.IsFile(t))
    return Status::Error("The target folder \"" + target + "\" cannot be used: it is not a folder.");
  if (!source.empty()) {
    // Inside the HTML folder however the two are written (relative or absolute, "." and "..",
    // short names) or reached (links): the copy would copy its own output again.
    PathSystem& paths = SystemPaths();
    std::string real_target = paths.Resolved(t, true), real_source = paths.Resolved(source, true);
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
    if (!st.ok() || !fs.IsDir(t))
      return Status::Error("The target folder \"" + target + "\" cannot be created. " + st.message());
  }
  return Status::Ok();
}

ExportResult SiteExporter::ExportSite(const std::string& target_folder, const std::string& title,
                                      const std::string& docrefs_file) {
  ExportResult r;
  Status& st = r.status;
  st = CheckTargetFolder(fs_, target_folder, m_.HtmlFolder);
  if (!st.ok()) return r;
  const std::string target = ExcludeTrailingBackslash(std::string(Trim(target_folder)));
  const std::string etc = target + "\\" + s_.etc;
  const std::string dgrs_target = target + "\\" + s_.dgrs;
  Prepare(title);
  bytes_written_ = 0;

  // The host's pages and pictures, then every diagram page rebuilt around its body. Without a
  // model header there is no source folder; "\*.*" would mean the root of the drive.
  const std::string source = ExcludeTrailingBackslash(m_.HtmlFolder);
  if (!source.empty()) {
    st = copier_.CopyFiles(source + "\\*.*", target);
    if (!st.ok()) return r;
    std::vector<DirEntry> entries;
    const std::string src_dgrs = source + "\\" + s_.dgrs;
    if (fs_.IsDir(src_dgrs) && fs_.List(src_dgrs, &entries).ok()) {
      for (const DirEntry& e : entries) {
        if (e.is_dir || !EndsText("." + s_.ext, e.name)) continue;
        st = RewriteDiagramPage(src_dgrs + "\\" + e.name, dgrs_target + "\\" + e.name);
        if (!st.ok()) return r;
      }
    }
  }
  if (!fs_.IsDir(dgrs_target)) {
    st = fs_.MakeDirs(dgrs_target);
    if (!st.ok()) return r;
  }

  st = copier_.CopyFiles(program_folder_ + "\\assets\\*.*", etc);
  if (!st.ok()) return r;

  for (bool short_tree : {false, true}) {
    Lines page;
    st = BuildTreePage(page, short_tree);
    if (st.ok()) st = WritePage(etc + (short_tree ? "\\treeshrt." : "\\treefull.") + s_.ext, page);
    if (!st.ok()) return r;
  }

  struct TemplatePage {
    const char* tmpl;
    std::string file;
  };
  const TemplatePage pages[] = {
      {"framepage.htt", target + "\\index." + s_.ext},
      {"top.htt", etc + "\\top." + s_.ext},
      {"menubar.htt", etc + "\\menubar." + s_.ext},
      {"splitter.htt", etc + "\\splitter." + s_.ext},
  };
  for (const TemplatePage& p : pages) {
    Lines page;
    st = ExpandTemplate(page, p.tmpl);
    if (st.ok()) st = WritePage(p.file, page);
    if (!st.ok()) return r;
  }

  struct DictPage {
    const char* file;
    const char* title;
    bool base;
    int mode;
  };
  const DictPage dicts[] = {
      {"dict", "Data dictionary", false, 0},
      {"dict_n", "Data dictionary (by name)", true, 0},
      {"dict_t", "Data dictionary (by type)", true, 2},
      {"perflist", "Performer List", true, 1},
  };
  for (const DictPage& p : dicts) {
    Lines page;
    st = BuildDictPage(page, p.title, p.base, p.mode);
    if (st.ok()) st = WritePage(etc + "\\" + p.file + "." + s_.ext, page);
    if (!st.ok()) return r;
  }

  {
    Lines page;
    st = BuildFrontPagePage(page);
    if (st.ok()) st = WritePage(target + "\\starthere." + s_.ext, page);
    if (!st.ok()) return r;
  }
  {
    Lines page;
    st = BuildDiagramListPage(page);
    if (st.ok()) st = WritePage(etc + "\\diagramlist." + s_.ext, page);
    if (!st.ok()) return r;
  }

  // The site is complete; the reference list is an extra and its failure only a warning.
  Lines refs;
  ListDocRefs(refs);
  Status w = fs_.Write(docrefs_file, JoinLinesCrLf(refs));
  if (!w.ok()) r.warnings.push_back("The document reference list could not be written. " + w.message());
  return r;
}

}  // namespace talvo::html
