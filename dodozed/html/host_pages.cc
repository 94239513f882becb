#include "dodozed/html/host_pages.h"

#include <unordered_map>
#include <vector>

#include "common/format.h"
#include "common/text.h"
#include "dodozed/html/gif.h"

namespace talvo::html {

std::string DiagramPicture(int width, int height, int boxes, unsigned seed) {
  IndexedImage img(width, height,
                   {{255, 255, 255}, {40, 40, 40}, {214, 230, 250}, {60, 110, 190}, {250, 236, 200}, {190, 140, 40}});
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  img.FrameRect(4, 4, width - 4, height - 4, 1);
  struct Box { int x, y, w, h; };
  std::vector<Box> placed;
  int cols = width > height ? 5 : 3;
  int rows = (boxes + cols - 1) / cols;
  if (rows < 1) rows = 1;
  int cw = (width - 40) / cols, rh = (height - 40) / rows;
  for (int i = 0; i < boxes; ++i) {
    int c = i % cols, r = i / cols;
    int bw = cw * 6 / 10, bh = rh * 5 / 10;
    if (bh > 90) bh = 90;
    int x = 20 + c * cw + static_cast<int>(rnd() % (cw - bw > 0 ? cw - bw : 1));
    int y = 20 + r * rh + static_cast<int>(rnd() % (rh - bh > 0 ? rh - bh : 1));
    placed.push_back({x, y, bw, bh});
  }
  for (size_t i = 1; i < placed.size(); ++i) {
    const Box &a = placed[i - 1], &b = placed[i];
    img.Line(a.x + a.w / 2, a.y + a.h / 2, b.x + b.w / 2, b.y + b.h / 2, 1);
  }
  for (size_t i = 0; i < placed.size(); ++i) {
    const Box& b = placed[i];
    bool data = i % 4 == 3;
    img.FillRect(b.x, b.y, b.x + b.w, b.y + b.h, data ? 4 : 2);
    img.FrameRect(b.x, b.y, b.x + b.w, b.y + b.h, data ? 5 : 3);
    for (int t = 0; t < 3; ++t) img.FillRect(b.x + 8, b.y + 10 + t * 9, b.x + b.w - 8 - t * 12, b.y + 13 + t * 9, 1);
  }
  return EncodeGif(img);
}

Status WriteHostHtmlFolder(FileSystem& fs, const SiteModel& model, TypeTexts& types, const std::string& folder,
                           const HostPageOptions& o) {
  const std::string dgrs = folder + "\\" + o.dgrs;
  Status st = fs.MakeDirs(dgrs);
  if (!st.ok()) return st;

  // The names shown on each diagram page, with the object type of their first occurrence there.
  struct Shown {
    int name;
    uint16_t group;
    bool listed;
  };
  std::unordered_map<int32_t, std::vector<Shown>> by_diagram;
  for (const SiteDefRef& r : model.DefRefs) {
    if (r.NameNum < 1 || r.NameNum > model.NameCount()) continue;
    auto& v = by_diagram[r.DiagrISN];
    if (!v.empty() && v.back().name == r.NameNum) continue;
    bool listed = !(r.Group == 10 || r.Group == 16 || r.Group == 17 || r.Group == 49 || r.Group == 156 ||
                    r.Group == 166 || r.Group == 169 || r.Group >= 970);
    v.push_back({r.NameNum, r.Group, listed});
  }

  for (int i = 1; i <= model.Count(); ++i) {
    const SiteDiagram& d = model.GetDiagram(i);
    const std::string base = Fmt("%6d", d.ISN);
    std::string title = d.Title.empty() ? UnderscoreToSpace(d.Name) : d.Title;
    Lines p;
    p.push_back("<html>");
    p.push_back("<head>");
    p.push_back("<title>" + EscapeHtml(title) + "</title>");
    p.push_back("<meta name=\"generator\" content=\"TALVO Modeler\">");
    p.push_back("</head>");
    p.push_back("<body>");
    p.push_back("<!-- #END OF HEAD# -->");
    p.push_back("<div class=\"hostdiagram\">");
    if (HasPicture(d.DiagramType)) {
      p.push_back("<p><img name=\"bilde\" src=\"" + UrlEncode(base + ".gif") + "\" alt=\"" + EscapeAttr(UnderscoreToSpace(d.Name)) +
                  "\" border=\"0\"></p>");
    }
    p.push_back("<table class=\"hostprops\">");
    p.push_back("<tr><th>Diagram</th><td>" + EscapeHtml(UnderscoreToSpace(d.Name)) + "</td></tr>");
    p.push_back("<tr><th>Type</th><td>" + EscapeHtml(types.LongTypeName(d.DiagramType, d.SubType)) + "</td></tr>");
    p.push_back(Fmt("<tr><th>ISN</th><td>%d</td></tr>", d.ISN));
    p.push_back("</table>");
    auto it = by_diagram.find(d.ISN);
    int boxes = 4;
    if (it != by_diagram.end()) {
      p.push_back("<h3>Objects in this diagram</h3>");
      p.push_back("<ul>");
      for (const Shown& s : it->second) {
        const std::string& name = model.GetName(s.name).Name;
        std::string item = "<li><a name=\"" + EscapeAttr(name) + "\"></a>";
        if (s.listed)
          item += "<a href=\"../dict." + UrlEncode(o.ext) + "#" + UrlEncode(name) + "\">" + EscapeHtml(name) + "</a>";
        else
          item += EscapeHtml(name);
        item += " <i>" + EscapeHtml(types.ObjectTypeName(s.group)) + "</i></li>";
        p.push_back(item);
      }
      p.push_back("</ul>");
      boxes = static_cast<int>(it->second.size());
      if (boxes < 3) boxes = 3;
      if (boxes > 15) boxes = 15;
    }
    p.push_back("</div>");
    p.push_back("<!-- #END OF BODY# -->");
    p.push_back("</body>");
    p.push_back("</html>");
    st = fs.Write(dgrs + "\\" + base + "." + o.ext, JoinLinesCrLf(p));
    if (!st.ok()) return st;
    if (o.pictures && HasPicture(d.DiagramType)) {
      // Processes and task details are drawn tall, the other diagrams wide.
      bool portrait = d.DiagramType == 14 || d.DiagramType == 15;
      unsigned seed = static_cast<unsigned>(d.ISN);
      int w = portrait ? 620 + static_cast<int>(seed % 7) * 40 : 1100 + static_cast<int>(seed % 5) * 60;
      int h = portrait ? 900 + static_cast<int>(seed % 3) * 120 : 680 + static_cast<int>(seed % 4) * 40;
      st = fs.Write(dgrs + "\\" + base + ".gif", DiagramPicture(w, h, boxes, seed));
      if (!st.ok()) return st;
    }
  }

  for (const SiteDiagram& d : model.Presentations) {
    if (d.DiagramType != 22 || d.SubType != 5) continue;
    Lines p;
    p.push_back("<html><head><title>" + EscapeHtml(UnderscoreToSpace(d.Name)) + "</title></head>");
    p.push_back("<body style=\"font-family: sans-serif; margin: 2em;\">");
    p.push_back("<h1>" + EscapeHtml(UnderscoreToSpace(d.Name)) + "</h1>");
    if (!d.Title.empty()) p.push_back("<p>" + EscapeHtml(d.Title) + "</p>");
    p.push_back("<p>This voice presentation walks through the diagrams of the model, one comment per step.</p>");
    p.push_back("<p><a href=\"starthere." + o.ext + "\">Back to the model</a></p>");
    p.push_back("</body></html>");
    st = fs.Write(folder + "\\" + d.Name + "." + o.ext, JoinLinesCrLf(p));
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

}  // namespace talvo::html
