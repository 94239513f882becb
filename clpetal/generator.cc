/*
 * Builds a capture of host calls for a generated package tree: the output path first, then a
 * header call and an EIF text call for each record, then a null call that ends the sequence. For
 * each package, the records go in this order: its package diagram, its class table at the same
 * level, its child packages one level down, and finally its class diagrams one level down. Each
 * table lists the names its package's diagrams use, and those classes carry the package name as
 * PACKAGE. The add helper also totals records, objects and text bytes into the GeneratedTree.
 */
#include "clpetal/generator.h"

#include <functional>

namespace talvo::clpetal {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string EifText(const Fields& header, const std::vector<Fields>& objects) {
  // The header fields sit between two copies of the opening byte. Each field ends in one separator
  // byte and CRLF, and each object ends in another separator byte, which appears once more at the
  // very end.
  std::string out = "\x1C\r\n";
  for (const auto& [k, v] : header) out += k + "=" + v + "\x1D\r\n";
  out += "\x1C\r\n\x1E";
  int n = 0;
  for (const Fields& o : objects) {
    // RECORD_ID numbers the objects from 1 within each text.
    out += "\r\nRECORD_ID=" + std::to_string(++n) + "\x1D\r\n";
    for (const auto& [k, v] : o) out += k + "=" + v + "\x1D\r\n";
    out += "\x1E";
  }
  return out + "\x1E";
}

namespace {

std::string S(int v) { return std::to_string(v); }

Fields Box(const char* type, int id, const std::string& name, int x, int y) {
  Fields f = {{"TYPE", type}, {"SYMBOLID", S(id)}};
  // Notes pass an empty name and so get no NAME field.
  if (!name.empty()) f.push_back({"NAME", name});
  f.insert(f.end(), {{"X_POS", S(x)}, {"Y_POS", S(y)}, {"WIDTH", "120"}, {"HEIGHT", "60"},
                     {"LINE_COLOUR", "0"}, {"BKG_COLOUR", "16777215"}});
  return f;
}

Fields Line(const char* type, int id, int from, int to, int x0, int y0, int x1, int y1) {
  return {{"TYPE", type},
          {"SYMBOLID", S(id)},
          {"FROM_BOX_ID", S(from)},
          {"DESTINATION_BOX_ID", S(to)},
          {"CORNER_COORD", S(x0) + "," + S(y0) + "," + S((x0 + x1) / 2) + "," + S(y0) + "," +
                               S(x1) + "," + S(y1)},
          {"LINE_COLOUR", "255"}};
}

Fields Header(const std::string& name, const char* type) {
  return {{"NAME", name}, {"TYPE", type}, {"SUBTYPE", "CLASSES"}, {"DGR_LAYOUT", "1"}};
}

}  // namespace

GeneratedTree GenerateTree(const TreeShape& shape) {
  GeneratedTree tree;
  tree.calls.push_back(TextCall(shape.output));
  int next_package = 0;
  auto add = [&](int level, int kind, const Fields& header, const std::vector<Fields>& objects) {
    std::string text = EifText(header, objects);
    tree.text_bytes += text.size();
    tree.calls.push_back(HeaderCall(level, kind));
    tree.calls.push_back(TextCall(text));
    ++tree.records;
    tree.objects += static_cast<int>(objects.size());
  };

  // Children of package p in a complete tree numbered breadth first.
  auto children_of = [&](int p) {
    std::vector<int> c;
    for (int i = 1; i <= shape.children; ++i) {
      // For example, with 10 packages and 3 children, package 0 gets 1, 2 and 3, package 2 gets 7,
      // 8 and 9, and package 3 gets none because 10 is out of range.
      int child = p * shape.children + i;
      if (child < shape.packages) c.push_back(child);
    }
    return c;
  };
  auto name_of = [](int p) { return p == 0 ? std::string("Model") : "P" + S(p); };
  auto class_name = [](int p, int d, int i) { return "C" + S(p) + "_" + S(d) + "_" + S(i); };

  std::function<void(int, int)> walk = [&](int p, int level) {
    ++next_package;
    std::vector<int> kids = children_of(p);
    // Package diagram: a box per child package, dependencies between neighbours, a note.
    std::vector<Fields> objects;
    // SYMBOLIDs start again at 1 in every record.
    int id = 1;
    std::vector<int> box_ids;
    for (size_t i = 0; i < kids.size(); ++i) {
      box_ids.push_back(id);
      objects.push_back(Box("PACKAGE", id++, name_of(kids[i]), 40 + 200 * static_cast<int>(i), 40));
    }
    for (size_t i = 0; i + 1 < box_ids.size(); ++i)
      objects.push_back(Line("DEPENDENCY", id++, box_ids[i], box_ids[i + 1], 100, 70, 300, 70));
    int note = id;
    Fields n = Box("NOTE", id++, "", 40, 200);
    n.push_back({"TEXT", "Package " + name_of(p) + "\nnote"});
    objects.push_back(n);
    if (!box_ids.empty()) objects.push_back(Line("ANCHORLINE", id++, note, box_ids[0], 60, 200, 60, 100));
    add(level, 4, Header(name_of(p), "PK"), objects);

    std::vector<Fields> table;
    for (int d = 0; d < shape.diagrams; ++d)
      for (int i = 0; i < shape.classes; ++i)
        table.push_back({{"OBJECT", "CLASS"}, {"NAME", class_name(p, d, i)}});
    add(level, 8, Header(name_of(p), "CLA"), table);

    // Child packages are walked before this package's class diagrams.
    for (int kid : kids) walk(kid, level + 1);

    for (int d = 0; d < shape.diagrams; ++d) {
      std::vector<Fields> obj;
      int sid = 1;
      // The class at position i gets SYMBOLID i+1, and the lines below refer to classes by that
      // number.
      for (int i = 0; i < shape.classes; ++i) {
        Fields c = Box("CLASS", sid++, class_name(p, d, i), 40 + 150 * i, 40 + 100 * (i % 3));
        c.push_back({"PACKAGE", name_of(p)});
        c.push_back({"ATTRIBUTES", "-id : int = 0 {primarykey, columntype = INTEGER}\n+name : string"});
        c.push_back({"OPERATIONS", "+get(in key : string) : bool\n#count() : int"});
        obj.push_back(c);
      }
      int classes = shape.classes;
      for (int i = 0; i + 1 < classes; i += 2) {
        Fields a = Line("ASSOCIATION", sid++, 1 + i, 2 + i, 100, 70, 250, 70);
        a.insert(a.end(), {{"NAME", "a" + S(i)}, {"TEXT", "from"}, {"TEXT4", "1"}, {"TEXT5", "*"}});
        obj.push_back(a);
      }
      if (classes >= 3) {
        // A BRANCH whose FROM_BOX_ID equals the root's DESTINATION_BOX_ID counts as that root's
        // branch, so class 1 becomes the superclass of classes 2 and 3.
        int junction = 1000 + sid;
        obj.push_back(Line("GENER_ROOT", sid++, 1, junction, 100, 100, 100, 150));
        for (int i = 1; i < classes && i < 3; ++i)
          obj.push_back(Line("BRANCH", sid++, junction, 1 + i, 100, 150, 200, 200));
        // Here the last class is the whole and the class before it is the part, with multiplicity
        // 1..*.
        int whole = 2000 + sid;
        obj.push_back(Line("AGGREG_ROOT", sid++, classes, whole, 300, 100, 300, 150));
        Fields b = Line("BRANCH", sid++, whole, classes - 1, 300, 150, 350, 200);
        b.push_back({"TEXT5", "1..*"});
        obj.push_back(b);
        obj.push_back(Line("DEPENDENCY", sid++, 2, 3, 200, 70, 300, 70));
      }
      int nid = sid;
      Fields nn = Box("NOTE", sid++, "", 500, 300);
      nn.push_back({"TEXT", "Diagram note"});
      obj.push_back(nn);
      obj.push_back(Line("ANCHORLINE", sid++, nid, 1, 500, 300, 100, 70));
      // classes+1 is the SYMBOLID of the first association, which comes right after the class
      // boxes.
      if (classes >= 2) obj.push_back(Line("SLOPE_ANCHORLINE", sid++, nid, classes + 1, 500, 300, 170, 70));
      obj.push_back({{"TYPE", "FREECOMMENT"}, {"SYMBOLID", S(sid++)}, {"TEXT", "free\ntext"},
                     {"X_POS", "600"}, {"Y_POS", "10"}, {"WIDTH", "80"}});
      add(level + 1, 1, Header(name_of(p) + " diagram " + S(d), "CL"), obj);
    }
  };
  // With no packages, the capture holds only the path call and the null call.
  if (shape.packages > 0) walk(0, 0);
  tree.calls.push_back(std::nullopt);
  return tree;
}

}  // namespace talvo::clpetal
