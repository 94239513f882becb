/*
 * Writes the pages of a host HTML folder from a SiteModel: one page per diagram with its
 * properties and object list, an optional GIF drawing of each pictured diagram, and one page per
 * voice presentation. DiagramPicture lays up to twelve labelled boxes in a grid, joins them in a
 * snake with arrowed lines, and encodes the result with the GIF writer; box colours follow
 * BoxFamilyOf the object's group. Diagram pages and pictures are named by the ISN formatted to six
 * characters, the same name the presentation pages link to. A failed folder or file write stops
 * the work and returns its status.
 */
#include "dodozed/html/host_pages.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "common/format.h"
#include "common/text.h"
#include "dodozed/html/bitmap_font.h"
#include "dodozed/html/gif.h"

namespace talvo::html {

namespace {

// Palette of the pictures.
enum : uint8_t {
  // The enumerators are indexes into kPalette, so their order must match its entries.
  kPaper, kInk, kTitleBand, kConnector, kMuted,
  kBlueFill, kBlueLine, kGreenFill, kGreenLine, kSandFill, kSandLine, kOrangeFill, kOrangeLine,
};
const std::vector<Rgb> kPalette = {
    {255, 255, 255}, {31, 41, 51},    {232, 238, 246}, {110, 122, 136}, {97, 110, 124},
    {219, 233, 252}, {52, 104, 192},  {218, 242, 222}, {58, 140, 80},   {252, 243, 214},
    {176, 134, 30},  {253, 228, 208}, {196, 98, 40},
};

// Fill and frame palette indexes; groups of no named family get blue.
std::pair<uint8_t, uint8_t> BoxColours(uint16_t group) {
  switch (BoxFamilyOf(group)) {
    case BoxFamily::kPeople: return {kGreenFill, kGreenLine};
    case BoxFamily::kEvent: return {kSandFill, kSandLine};
    case BoxFamily::kData: return {kOrangeFill, kOrangeLine};
    default: return {kBlueFill, kBlueLine};
  }
}

// A box rectangle with x1 and y1 exclusive, as FillRect takes it; cx and cy round the midpoint
// down.
struct Placed {
  int x0, y0, x1, y1;
  int cx() const { return (x0 + x1) / 2; }
  int cy() const { return (y0 + y1) / 2; }
};

// A line from the middle of `a` to the edge of `b`, with an arrowhead where it meets `b`.
void Connect(IndexedImage* img, const Placed& a, const Placed& b) {
  double px = a.cx(), py = a.cy(), dx = b.cx() - px, dy = b.cy() - py;
  double len = std::sqrt(dx * dx + dy * dy);
  // Centres less than a pixel apart draw nothing, which also keeps the division by len below from
  // blowing up.
  if (len < 1) return;
  // Where the line enters b: the later of the two slab entries.
  double t = 0;
  // Each slab gives the parameter at which the line reaches b's near edge on that axis; the larger
  // one lies inside both. Example: centre (0,0), b from x 100 to 200 around y 0: t = 100/150, so
  // the end is (100,0).
  if (dx != 0) t = std::max(t, ((dx > 0 ? b.x0 : b.x1) - px) / dx);
  if (dy != 0) t = std::max(t, ((dy > 0 ? b.y0 : b.y1) - py) / dy);
  int ex = static_cast<int>(std::lround(px + t * dx)), ey = static_cast<int>(std::lround(py + t * dy));
  img->Line(a.cx(), a.cy(), ex, ey, kConnector);
  // A second line one pixel to the right makes the connector two pixels thick.
  img->Line(a.cx() + 1, a.cy(), ex + 1, ey, kConnector);
  double ux = dx / len, uy = dy / len;
  // Thirteen lines from the tip to points 12 pixels back and up to 6 across fill the arrowhead.
  for (int s = -6; s <= 6; ++s) {
    int bx = static_cast<int>(std::lround(ex - 12 * ux - s * uy)), by = static_cast<int>(std::lround(ey - 12 * uy + s * ux));
    img->Line(ex, ey, bx, by, kConnector);
  }
}

}  // namespace

// Groups left out of the drawing; they still appear in the page's object list.
bool DrawnInPicture(uint16_t group) {
  return group != 19 && group != 189 && group != 350 && group != 351 && group != 910 && group != 911;
}

// People and organisation green, events and decisions sand, data orange, everything else
// (tasks, processes) blue.
BoxFamily BoxFamilyOf(uint16_t group) {
  switch (group) {
    case 155: case 157: case 161: case 162: case 163:
      return BoxFamily::kPeople;
    case 150: case 160:
      return BoxFamily::kEvent;
    case 10: case 14: case 60: case 61: case 62: case 165:
      return BoxFamily::kData;
    default:
      return BoxFamily::kProcess;
  }
}

std::string DiagramPicture(int width, int height, const std::string& title, const std::vector<PictureBox>& boxes,
                           unsigned seed) {
  IndexedImage img(width, height, kPalette);
  // A linear congruential generator seeded by the caller, so one ISN always gives the same layout;
  // it returns 16 bits.
  auto rnd = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFF;
  };
  const int scale = 2, line_h = kFontLineHeight * scale, char_w = kFontAdvance * scale, pad = 10;

  // Frame and title band with the diagram's type and name.
  img.FrameRect(4, 4, width - 4, height - 4, kInk);
  // The first row below the title band: a 5 pixel margin, one scaled text line and padding above
  // and below.
  int band = 5 + line_h + 2 * pad;
  img.FillRect(5, 5, width - 5, band, kTitleBand);
  img.FillRect(5, band, width - 5, band + 1, kConnector);
  // The heading is cut to one line of as many characters as fit into the width less 40.
  std::vector<std::string> heading = WrapText(title, static_cast<size_t>((width - 40) / char_w), 1);
  if (!heading.empty()) FontDrawText(&img, 20, 5 + pad + 2, heading[0], kInk, scale);

  // A grid of boxes, visited in a snake so that each box is joined to its neighbour.
  const size_t shown = std::min<size_t>(boxes.size(), 12);
  // Only the first twelve boxes are drawn, inside a 24 pixel margin with room for the "more" note
  // at the bottom.
  const int top = band + 24, bottom = height - 44, left = 24, right = width - 24;
  int cols = width > height ? 4 : 3;
  // Fewer columns when there are fewer boxes; no boxes still gives one column and one row, so the
  // divisions below stay defined. Example: 5 boxes in a wide picture give 4 columns and 2 rows.
  if (static_cast<int>(shown) < cols) cols = shown > 0 ? static_cast<int>(shown) : 1;
  int rows = (static_cast<int>(shown) + cols - 1) / cols;
  if (rows < 1) rows = 1;
  int cell_w = (right - left) / cols, cell_h = (bottom - top) / rows;
  // Labels get at least 4 characters a line and between 1 and 3 lines.
  size_t max_chars = static_cast<size_t>(std::max(4, (cell_w * 85 / 100 - 2 * pad) / char_w));
  size_t max_lines = static_cast<size_t>(std::max(1, std::min(3, (cell_h * 80 / 100 - 2 * pad) / line_h)));
  std::vector<Placed> placed;
  std::vector<std::vector<std::string>> labels;
  for (size_t i = 0; i < shown; ++i) {
    int r = static_cast<int>(i) / cols, c = static_cast<int>(i) % cols;
    // Odd rows run right to left, so with 3 columns box 3 sits under box 2 and each connector
    // joins neighbours.
    if (r % 2 == 1) c = cols - 1 - c;
    std::vector<std::string> lines = WrapText(boxes[i].label, max_chars, max_lines);
    int text_w = 0;
    for (const std::string& l : lines) text_w = std::max(text_w, FontTextWidth(l, scale));
    // Width is the text plus padding, kept between 55% and 85% of the cell; height is at least 50
    // and at most 80% of the cell.
    int bw = std::min(cell_w * 85 / 100, std::max(cell_w * 55 / 100, text_w + 2 * pad));
    int bh = std::min(cell_h * 80 / 100, std::max(50, static_cast<int>(lines.size()) * line_h + 2 * pad));
    int slack_x = (cell_w - bw) / 3, slack_y = (cell_h - bh) / 3;
    // The jitter stays within a third of the slack either way, so a box never leaves its cell.
    int x = left + c * cell_w + (cell_w - bw) / 2 + (slack_x > 0 ? static_cast<int>(rnd() % (2 * slack_x + 1)) - slack_x : 0);
    int y = top + r * cell_h + (cell_h - bh) / 2 + (slack_y > 0 ? static_cast<int>(rnd() % (2 * slack_y + 1)) - slack_y : 0);
    placed.push_back({x, y, x + bw, y + bh});
    labels.push_back(std::move(lines));
  }
  // Connectors go first; the boxes painted after them cover the line starts at each centre.
  for (size_t i = 1; i < placed.size(); ++i) Connect(&img, placed[i - 1], placed[i]);
  for (size_t i = 0; i < placed.size(); ++i) {
    const Placed& b = placed[i];
    auto [fill, line] = BoxColours(boxes[i].group);
    img.FillRect(b.x0, b.y0, b.x1, b.y1, fill);
    img.FrameRect(b.x0, b.y0, b.x1, b.y1, line);
    // The inner frame makes the outline two pixels wide.
    img.FrameRect(b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1, line);
    // Starts the label block so that it is centred on the box.
    int ty = b.cy() - static_cast<int>(labels[i].size()) * line_h / 2 + scale;
    for (const std::string& l : labels[i]) {
      FontDrawText(&img, b.cx() - FontTextWidth(l, scale) / 2, ty, l, kInk, scale);
      ty += line_h;
    }
  }
  // Boxes past the twelfth are only counted in a note.
  if (boxes.size() > shown)
    FontDrawText(&img, left, height - 34, "+" + std::to_string(boxes.size() - shown) + " more", kMuted, scale);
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
  // Keyed by DiagrISN; each list keeps the reference order of DefRefs.
  std::unordered_map<int32_t, std::vector<Shown>> by_diagram;
  for (const SiteDefRef& r : model.DefRefs) {
    // References whose name number lies outside 1..NameCount are skipped.
    if (r.NameNum < 1 || r.NameNum > model.NameCount()) continue;
    auto& v = by_diagram[r.DiagrISN];
    // Only a repeat of the directly preceding name is dropped, so a name coming back after another
    // one is listed again.
    if (!v.empty() && v.back().name == r.NameNum) continue;
    // Unlisted groups are shown as plain text instead of a link into the dictionary page.
    bool listed = !(r.Group == 10 || r.Group == 16 || r.Group == 17 || r.Group == 49 || r.Group == 156 ||
                    r.Group == 166 || r.Group == 169 || r.Group >= 970);
    v.push_back({r.NameNum, r.Group, listed});
  }

  // The total is the diagram count; Count is reported after each diagram's files are written.
  if (o.progress) o.progress->Step("diagrams", static_cast<uint64_t>(model.Count()));
  for (int i = 1; i <= model.Count(); ++i) {
    const SiteDiagram& d = model.GetDiagram(i);
    // "%6d" pads with spaces to six characters: ISN 1234 gives "  1234", ISN 100100 gives
    // "100100".
    const std::string base = Fmt("%6d", d.ISN);
    // Without a title, the name with underscores shown as spaces is used.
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
    std::vector<PictureBox> boxes;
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
        if (DrawnInPicture(s.group)) boxes.push_back({UnderscoreToSpace(name), s.group});
      }
      p.push_back("</ul>");
    }
    p.push_back("</div>");
    p.push_back("<!-- #END OF BODY# -->");
    p.push_back("</body>");
    p.push_back("</html>");
    // The page is written before its picture; a failure returns at once and keeps what was written
    // so far.
    st = fs.Write(dgrs + "\\" + base + "." + o.ext, JoinLinesCrLf(p));
    if (!st.ok()) return st;
    if (o.pictures && HasPicture(d.DiagramType)) {
      // Processes and task details are drawn tall, the other diagrams wide.
      bool portrait = d.DiagramType == 14 || d.DiagramType == 15;
      unsigned seed = static_cast<unsigned>(d.ISN);
      // Size varies with the ISN: 100100 is portrait with 100100 % 7 = 0 and 100100 % 3 = 2,
      // giving 620 by 1140.
      int w = portrait ? 620 + static_cast<int>(seed % 7) * 40 : 1100 + static_cast<int>(seed % 5) * 60;
      int h = portrait ? 900 + static_cast<int>(seed % 3) * 120 : 680 + static_cast<int>(seed % 4) * 40;
      std::string heading = types.LongTypeName(d.DiagramType, d.SubType) + ": " + UnderscoreToSpace(d.Name);
      st = fs.Write(dgrs + "\\" + base + ".gif", DiagramPicture(w, h, heading, boxes, seed));
      if (!st.ok()) return st;
    }
    if (o.progress) o.progress->Count(static_cast<uint64_t>(i));
  }

  // The voice presentations: pages in the site's top folder, styled like the exported site (its
  // style sheet is in the etc folder), each walking through the model's pictured diagrams.
  std::vector<const SiteDiagram*> steps;
  // Up to six pictured diagrams other than type 15, in model order, shared by every presentation
  // page.
  for (int i = 1; i <= model.Count() && steps.size() < 6; ++i) {
    const SiteDiagram& d = model.GetDiagram(i);
    if (HasPicture(d.DiagramType) && d.DiagramType != 15) steps.push_back(&d);
  }
  for (const SiteDiagram& d : model.Presentations) {
    // Only presentations of type 22, subtype 5 get a page.
    if (d.DiagramType != 22 || d.SubType != 5) continue;
    const std::string name = EscapeHtml(UnderscoreToSpace(d.Name));
    Lines p;
    p.push_back("<!DOCTYPE html>");
    p.push_back("<html><head><meta charset=\"windows-1252\"><title>" + name + "</title>");
    p.push_back("<link rel=\"stylesheet\" href=\"" + o.etc + "/site.css\"></head>");
    p.push_back("<body class=\"frontpage presentation\">");
    p.push_back("<header class=\"hero\">");
    p.push_back("<h1>" + name + "</h1>");
    // The title is shown only when it differs from the displayed name.
    bool own_title = !d.Title.empty() && d.Title != UnderscoreToSpace(d.Name);
    p.push_back("<p class=\"heroinfo\">Voice presentation" + (own_title ? " &middot; " + EscapeHtml(d.Title) : "") +
                "</p>");
    p.push_back("</header>");
    p.push_back("<main class=\"content\">");
    p.push_back("<p>This voice presentation walks through the diagrams of the model, one comment per step.</p>");
    if (!steps.empty()) {
      p.push_back("<ol class=\"steps\">");
      for (const SiteDiagram* s : steps) {
        p.push_back("<li><a href=\"" + o.dgrs + "/" + Fmt("%6d", s->ISN) + "." + o.ext + "\">" +
                    EscapeHtml(types.LongTypeName(s->DiagramType, s->SubType)) + " <em>" +
                    EscapeHtml(UnderscoreToSpace(s->Name)) + "</em></a></li>");
      }
      p.push_back("</ol>");
    }
    p.push_back("<p><a href=\"starthere." + o.ext + "\">Back to the model</a></p>");
    p.push_back("</main>");
    p.push_back("</body></html>");
    // Named by the raw diagram name in the top folder, next to starthere.
    st = fs.Write(folder + "\\" + d.Name + "." + o.ext, JoinLinesCrLf(p));
    if (!st.ok()) return st;
  }
  return Status::Ok();
}

}  // namespace talvo::html
