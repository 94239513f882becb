#include "dodozed/html/html_export.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "common/text.h"
#include "dodozed/html/gif.h"
#include "dodozed/html/host_pages.h"
#include "dodozed/html/test_fixture.h"

namespace talvo::html {
namespace {

using testing::AddName;
using testing::Dgr;
using testing::Has;
using testing::Occ;
using testing::TestTypeTexts;

std::string Joined(const Lines& l) { return JoinLinesCrLf(l); }

TEST(FitTest, PrintLinkFollowsTheLargerPicture) {
  struct Case {
    int w, h;
    int pw, lw;
    const char* link;
  } cases[] = {
      {1200, 800, 640, 960, "zoom='0.80';setTimeout('window.print();', 300);\">Print (L)"},
      {500, 1300, 361, 246, "zoom='0.72';setTimeout('window.print();', 300);\">Print (P)"},
      {600, 700, 600, 548, "zoom='1.00';setTimeout('window.print();', 300);\">Print (P)"},
      {300, 200, 300, 300, "zoom='1.00';setTimeout('window.print();', 300);\">Print (L)"},
      // A header without a size prints at 1.00 instead of a zoom of NaN.
      {0, 0, 0, 0, "zoom='1.00';setTimeout('window.print();', 300);\">Print (L)"},
  };
  ExportSettings s;
  for (const Case& c : cases) {
    PrintFit f = ComputeFit(c.w, c.h, s);
    EXPECT_EQ(f.PW, c.pw) << c.w << "x" << c.h;
    EXPECT_EQ(f.LW, c.lw) << c.w << "x" << c.h;
    EXPECT_TRUE(Has(PrintLink(c.w, c.h, s), c.link)) << PrintLink(c.w, c.h, s);
  }
}

TEST(GifSizeTest, ReadsTheHeaderOrFallsBackTo100) {
  MemoryFileSystem fs;
  fs.MakeDirs("C:\\p");
  IndexedImage img(321, 654, {{0, 0, 0}, {255, 255, 255}});
  fs.Write("C:\\p\\a.gif", EncodeGif(img));
  fs.Write("C:\\p\\short.gif", "GIF89a\x10");
  int w, h;
  GifSize(fs, "C:\\p\\a.gif", &w, &h);
  EXPECT_EQ(w, 321);
  EXPECT_EQ(h, 654);
  GifSize(fs, "C:\\p\\short.gif", &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
  GifSize(fs, "C:\\p\\missing.gif", &w, &h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
}

TEST(PlaceholderTest, CaseOrderAndEmptyPageTitle) {
  std::vector<Placeholder> list = {{"modelname", "Orders"}, {"modeltitle", "T %%%htmlext%%%"},
                                   {"htmlext", "htm"}, {"pagetitle", ""}};
  EXPECT_EQ(ExpandLine("<b>%%%ModelName%%%</b>%%%PAGETITLE%%%.", list), "<b>Orders</b>.");
  // A value is not protected from the placeholders after it in the list...
  EXPECT_EQ(ExpandLine("%%%modeltitle%%%", list), "T htm");
  // ...but it is from those before it.
  list[1].value = "%%%modelname%%%";
  EXPECT_EQ(ExpandLine("%%%modeltitle%%%", list), "%%%modelname%%%");
}

struct ExportFixture : ::testing::Test {
  void SetUp() override { testing::InstallProgramFolder(fs); }
  SiteExporter Exporter(ExportSettings s = {}) {
    m.BuildIndexes();
    SiteExporter e(m, types, fs, copier, clock, s, "C:\\prog");
    e.Prepare("Model Orders");
    return e;
  }
  MemoryFileSystem fs;
  RecursiveCopier copier{fs};
  FixedClock clock{DateTime{2024, 3, 5}};
  TestTypeTexts types;
  SiteModel m;
};

TEST_F(ExportFixture, DefaultDiagramIsTheFirstBusinessProcess) {
  m.Diagrams = {Dgr(100100, 18, 1, "Org"), Dgr(4711, 14, 1, "P1"), Dgr(100300, 14, 1, "P2")};
  EXPECT_EQ(Exporter().default_file(), "  4711.html");
  m.Diagrams = {Dgr(100100, 18, 1, "Org"), Dgr(100200, 3, 2, "Data")};
  EXPECT_EQ(Exporter().default_file(), "100100.html");
  ExportSettings htm;
  htm.ext = "htm";
  EXPECT_EQ(Exporter(htm).default_file(), "100100.htm");
  // Without any diagram the tree root and the main frame open the diagram list.
  m.Diagrams.clear();
  EXPECT_EQ(Exporter().default_file(), "../etc/diagramlist.html");
}

TEST_F(ExportFixture, CurrentPathLinksTheAncestorsFromTheTop) {
  m.Diagrams = {Dgr(100100, 14, 1, "Main_process"), Dgr(100200, 14, 1, "Sub", 100100),
                Dgr(100300, 15, 1, "Step_<1>", 100200), Dgr(100400, 15, 1, "Orphan", 100999),
                Dgr(100200, 14, 1, "Later copy", 100100)};
  SiteExporter e = Exporter();
  EXPECT_EQ(e.CurrentPath(3),
            "<a href=\"100100.html\">Main process</a> --&gt; <a href=\"100200.html\">Sub</a> --&gt; Step &lt;1&gt;");
  EXPECT_EQ(e.CurrentPath(4), "Orphan");
  EXPECT_EQ(e.CurrentPath(1), "Main process");
}

const char kHostPage[] =
    "<html><head><title>Host title</title></head>\r\n"
    "<body>\r\n"
    "before\r\n"
    "<!-- #end of head# -->\r\n"
    "<img name=\"bilde\" src=\"100300.gif\">\r\n"
    "<a href=\"../dict.html#Clerk\">Clerk</a> and <a href=\"../dict.html#Desk\">Desk</a>\r\n"
    "<!-- #END OF BODY# -->\r\n"
    "after\r\n";

TEST_F(ExportFixture, DiagramPageIsRebuiltAroundTheHostBody) {
  m.Diagrams = {Dgr(100100, 14, 1, "Main"), Dgr(100300, 14, 1, "Order_entry", 100100)};
  fs.MakeDirs("C:\\src\\dgrs");
  fs.MakeDirs("C:\\site\\dgrs");
  fs.Write("C:\\src\\dgrs\\100300.html", kHostPage);
  fs.Write("C:\\src\\dgrs\\100300.gif", EncodeGif(IndexedImage(500, 1300, {{0, 0, 0}, {1, 1, 1}})));
  SiteExporter e = Exporter();
  ASSERT_TRUE(e.RewriteDiagramPage("C:\\src\\dgrs\\100300.html", "C:\\site\\dgrs\\100300.html").ok());
  std::string out;
  fs.Read("C:\\site\\dgrs\\100300.html", &out);
  Lines l = SplitLines(out);
  ASSERT_GE(l.size(), 8u);
  EXPECT_EQ(l[0], "<html><head>");
  EXPECT_EQ(l[1], "<title>Business Process <em>Order entry</em></title>");
  EXPECT_TRUE(Has(out, "<link rel=\"stylesheet\" href=\"../etc/site.css\">"));
  EXPECT_TRUE(Has(out, "</head>\r\n<body onLoad=\"document.images.bilde.style.zoom='1.0';\">\r\n"
                       "<h1 class=\"dgrtitle\">Business Process <em>Order entry</em></h1>\r\n"
                       "<p class=\"dgrcurrpath\"><a href=\"100100.html\">Main</a> --&gt; Order entry</p>\r\n"
                       "<!-- zoom start -->\r\n<p class=\"dgrzoombar\">"));
  EXPECT_TRUE(Has(out, "Print (P)</a></p>\r\n<!-- zoom end -->\r\n<!-- #end of head# -->\r\n"));
  EXPECT_TRUE(Has(out, "<a href=\"../etc/dict.html#Clerk\">Clerk</a> and <a href=\"../etc/dict.html#Desk\">"));
  EXPECT_TRUE(Has(out, "<!-- #END OF BODY# -->\r\n<footer"));
  EXPECT_FALSE(Has(out, "before"));
  EXPECT_FALSE(Has(out, "after"));
  EXPECT_EQ(l.back(), "</body></html>");
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
}

TEST_F(ExportFixture, PagesWithoutADiagramOrMarkers) {
  m.Diagrams = {Dgr(100100, 2, 1, "Table")};
  fs.MakeDirs("C:\\src\\dgrs");
  fs.MakeDirs("C:\\site\\dgrs");
  SiteExporter e = Exporter();
  // Not a diagram of the model: title from the page's own title line, no path, no zoom bar.
  fs.Write("C:\\src\\dgrs\\notes.html", kHostPage);
  ASSERT_TRUE(e.RewriteDiagramPage("C:\\src\\dgrs\\notes.html", "C:\\site\\dgrs\\notes.html").ok());
  std::string out;
  fs.Read("C:\\site\\dgrs\\notes.html", &out);
  EXPECT_TRUE(Has(out, "<title></title>"));  // the title tag is not at the start of its line
  EXPECT_TRUE(Has(out, "</head>\r\n<body>\r\n<h1 class=\"dgrtitle\"></h1>\r\n<!-- #end of head# -->"));
  fs.Write("C:\\src\\dgrs\\x.html", "<TITLE>Own & title</Title> rest\r\n<!-- #END OF HEAD# -->\r\n");
  ASSERT_TRUE(e.RewriteDiagramPage("C:\\src\\dgrs\\x.html", "C:\\site\\dgrs\\x.html").ok());
  fs.Read("C:\\site\\dgrs\\x.html", &out);
  EXPECT_TRUE(Has(out, "<title>Own & title</title>"));
  // No end-of-body line: no host line is taken.
  EXPECT_FALSE(Has(out, "#END OF HEAD#"));
  // A diagram without a picture: plain body, no zoom block; an own title is used as it is.
  m.Diagrams[0].Title = "Prices & <rates>";
  fs.Write("C:\\src\\dgrs\\100100.html", kHostPage);
  ASSERT_TRUE(e.RewriteDiagramPage("C:\\src\\dgrs\\100100.html", "C:\\site\\dgrs\\100100.html").ok());
  fs.Read("C:\\site\\dgrs\\100100.html", &out);
  EXPECT_TRUE(Has(out, "<body>\r\n<h1 class=\"dgrtitle\">Prices &amp; &lt;rates&gt;</h1>\r\n<!-- #end"));
  EXPECT_FALSE(Has(out, "zoom start"));
  // Without the head marker the page is copied line by line.
  fs.Write("C:\\src\\dgrs\\100100.html", "<html>\n<body>plain</body>\n</html>");
  ASSERT_TRUE(e.RewriteDiagramPage("C:\\src\\dgrs\\100100.html", "C:\\site\\dgrs\\100100.html").ok());
  fs.Read("C:\\site\\dgrs\\100100.html", &out);
  EXPECT_EQ(out, "<html>\r\n<body>plain</body>\r\n</html>\r\n");
}

TEST_F(ExportFixture, TreeScriptsFullAndShort) {
  m.ModelName = "Sales \"2024\"";
  m.Diagrams = {Dgr(100001, 20, 1, "Model"), Dgr(100100, 14, 1, "Order_\"fast\"", 100001),
                Dgr(100200, 15, 1, "Check <stock>", 100100), Dgr(100300, 15, 1, "Ship", 100001),
                Dgr(100400, 18, 1, "Org", 100000), Dgr(100500, 3, 2, "Stock data", 100200),
                Dgr(100600, 18, 1, "Later parent", 100700), Dgr(100700, 18, 1, "Parent", 100000)};
  SiteExporter e = Exporter();
  Lines full, shrt;
  e.WriteTreeScript(full, false, e.default_file());
  e.WriteTreeScript(shrt, true, e.default_file());
  std::string f = Joined(full);
  EXPECT_TRUE(Has(f, "  objTree.createRoot(\"images/iconDesktop.gif\", \"Sales \\\"2024\\\"\", \"../dgrs/100100.html\", \"mainFrame\");"));
  // A double quote in a name is escaped for the script, an underscore becomes a blank entity.
  EXPECT_TRUE(Has(f, "  var obj100100 = obj100001.addChild(\"images/folder.gif\", \"<b>BP</b> Order&nbsp;\\\"fast\\\"\", \"../dgrs/100100.html\", \"mainFrame\");"));
  EXPECT_TRUE(Has(f, "  var obj100200 = obj100100.addChild(\"images/folder.gif\", \"<b>TD</b> Check &lt;stock&gt;\", \"../dgrs/100200.html\", \"mainFrame\");"));
  EXPECT_TRUE(Has(f, "  var obj100300 = obj100001.addChild("));
  EXPECT_TRUE(Has(f, "  var obj100400 = objTree.root.addChild("));
  auto nodes = [](const Lines& l) {
    int n = 0;
    for (const auto& s : l) n += s.find(".addChild(") != std::string::npos;
    return n;
  };
  // Every diagram gets a node; one whose parent has no node yet hangs at the root, and in the
  // short tree a diagram under a task details diagram hangs under the nearest shown ancestor.
  EXPECT_TRUE(Has(f, "  var obj100500 = obj100200.addChild("));
  EXPECT_TRUE(Has(f, "  var obj100600 = objTree.root.addChild("));
  EXPECT_TRUE(Has(Joined(shrt), "  var obj100500 = obj100100.addChild("));
  EXPECT_FALSE(Has(Joined(shrt), "obj100200"));
  EXPECT_EQ(nodes(full), 8);
  EXPECT_EQ(nodes(shrt), 6);
  EXPECT_EQ(full.back(), "</script>");
}

TEST_F(ExportFixture, DiagramListRows) {
  m.ModelName = "M&M";
  m.Diagrams = {Dgr(100100, 14, 1, "A_\"b\"", 0, ""), Dgr(4711, 18, 1, "x<y", 0, "T&C")};
  SiteExporter e = Exporter();
  Lines l;
  e.BuildDiagramList(l);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[1], "<h1>Diagram list for the model \"M&amp;M\"</h1>");
  EXPECT_EQ(l[3], "<tr><td>1</td><td><a href=\"../dgrs/100100.html\">100100.html</a></td><td>A_\"b\"</td><td>BP</td>"
                  "<td>Business Process</td><td>&nbsp;</td></tr>");
  EXPECT_EQ(l[4], "<tr><td>2</td><td><a href=\"../dgrs/%20%204711.html\">  4711.html</a></td><td>x&lt;y</td><td>ORG</td>"
                  "<td>Organizational Diagram</td><td>T&amp;C&nbsp;</td></tr>");
}

TEST_F(ExportFixture, FrontPageDescriptionAndPresentations) {
  SiteExporter e = Exporter();
  Lines l;
  e.BuildFrontPage(l);
  EXPECT_EQ(l[0], "---place your description here, or enter a model description in the repository window---");
  EXPECT_FALSE(Has(Joined(l), "voice presentations"));

  m.HasDescription = true;
  l.clear();
  e.BuildFrontPage(l);
  EXPECT_EQ(l[0], "<p class=\"modeldescription\">");
  EXPECT_EQ(l[1], "</p>");

  m.Description = {"Line <1>", "Line 2"};
  m.Presentations = {Dgr(100900, 22, 5, "Tour_of_sales"), Dgr(100901, 22, 4, "Package")};
  l.clear();
  e.BuildFrontPage(l);
  std::string f = Joined(l);
  EXPECT_TRUE(Has(f, "<p class=\"modeldescription\">\r\nLine &lt;1&gt;<br />\r\nLine 2<br />\r\n</p>\r\n<hr />\r\n"
                     "<h2>Main links for the model:</h2>\r\n<a href=\"index.html\">View and navigate the model</a>\r\n"
                     "<p>Watch the voice presentations for this model:</p>\r\n<ul>\r\n"
                     "<li><a href=\"Tour_of_sales.html\" target=\"_blank\">Tour of sales</a></li>\r\n</ul>\r\n"
                     "<h2>Other links:</h2>\r\n<p><a href=\"etc/diagramlist.html\">Diagram list</a></p>\r\n"
                     "<p><a href=\"etc/dict.html\">Data dictionary</a></p>\r\n"));
  EXPECT_FALSE(Has(f, "Package"));
}

// A whole export into memory: the layout of the site and the fixed texts of its pages.
struct SiteFixture : ExportFixture {
  void SetUp() override {
    ExportFixture::SetUp();
    m.ModelName = "Orders";
    m.ModelPath = "C:\\models\\orders";
    m.HtmlFolder = "C:\\host\\html";
    m.Diagrams = {Dgr(100100, 14, 1, "Main"), Dgr(100200, 15, 1, "Step", 100100)};
    AddName(m, 5001, "Clerk", {{100100, 161, 3, 1}});
    AddName(m, 5002, "Ledger", {{100100, 165, 20, 2}});
    m.Presentations = {Dgr(100900, 22, 5, "Tour")};
    m.BuildIndexes();
    WriteHostHtmlFolder(fs, m, types, "C:\\host\\html", HostPageOptions{});
  }
  ExportResult Run(const std::string& target, ExportSettings s = {}) {
    SiteExporter e(m, types, fs, copier, clock, s, "C:\\prog");
    return e.ExportSite(target, "Model Orders", "C:\\refs.txt");
  }
  std::string File(const std::string& p) {
    std::string s;
    EXPECT_TRUE(fs.Read(p, &s).ok()) << p;
    return s;
  }
};

TEST_F(SiteFixture, WritesTheWholeSite) {
  ExportResult r = Run("C:\\site\\");
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  for (const char* f : {"starthere.html", "index.html", "Tour.html", "dgrs\\100100.html", "dgrs\\100100.gif",
                        "dgrs\\100200.html", "etc\\treefull.html", "etc\\treeshrt.html", "etc\\top.html",
                        "etc\\menubar.html", "etc\\splitter.html", "etc\\dict.html", "etc\\dict_n.html",
                        "etc\\dict_t.html", "etc\\perflist.html", "etc\\diagramlist.html", "etc\\tree.js",
                        "etc\\site.css", "etc\\images\\folder.gif", "etc\\images\\iconDesktop.gif"})
    EXPECT_TRUE(fs.IsFile(std::string("C:\\site\\") + f)) << f;
  EXPECT_TRUE(Has(File("C:\\site\\index.html"), "<frame name=\"mainFrame\" src=\"dgrs/100100.html\""));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\top.html"), "Model Orders"));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\treefull.html"),
                  "<script type=\"text/javascript\" src=\"tree.js\"></script>"));
  std::string tree = File("C:\\site\\etc\\treeshrt.html");
  EXPECT_TRUE(Has(tree, "</script>\r\n</head><body onload=\"doLoad()\">\r\n<h1>Model <em>Orders</em> (Short tree)</h1>\r\n"
                        "<noscript>You should enable Javascript to see the model tree</noscript>\r\n</body></html>\r\n"));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\dict_n.html"),
                  "<title>Data dictionary (by name)</title>"));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\dict_n.html"), "<base target=\"mainFrame\">\r\n</head><body>"));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\perflist.html"), "<h1>Performer&nbsp;List</h1>"));
  EXPECT_TRUE(Has(File("C:\\site\\dgrs\\100100.html"), "../etc/dict.html#Clerk"));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\diagramlist.html"), "05.03.2024"));
  EXPECT_EQ(File("C:\\refs.txt"), "Ledger\r\n100100:2:6(14)\r\n");
  // A second export lists every reference once again, not twice.
  ASSERT_TRUE(Run("C:\\site").status.ok());
  EXPECT_EQ(File("C:\\refs.txt"), "Ledger\r\n100100:2:6(14)\r\n");
}

TEST_F(SiteFixture, OtherExtensionEverywhere) {
  ExportSettings s;
  s.ext = "htm";
  fs.MakeDirs("C:\\host2\\dgrs");
  fs.Write("C:\\host2\\dgrs\\100100.htm", kHostPage);
  fs.Write("C:\\host2\\dgrs\\100200.html", kHostPage);  // not a page of this extension: copied only
  m.HtmlFolder = "C:\\host2";
  ASSERT_TRUE(Run("C:\\site", s).status.ok());
  EXPECT_TRUE(Has(File("C:\\site\\dgrs\\100100.htm"), "dgrtitle"));
  EXPECT_FALSE(Has(File("C:\\site\\dgrs\\100200.html"), "dgrtitle"));
  EXPECT_TRUE(fs.IsFile("C:\\site\\starthere.htm"));
  EXPECT_TRUE(fs.IsFile("C:\\site\\etc\\dict_t.htm"));
  EXPECT_TRUE(Has(File("C:\\site\\index.htm"), "etc/menubar.htm\""));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\treefull.htm"), "\"../dgrs/100200.htm\""));
  EXPECT_TRUE(Has(File("C:\\site\\etc\\searchindex.js"), "dgrs: \"../dgrs/\", ext: \".htm\","));
}

TEST_F(SiteFixture, UnusableTargetsStopBeforeAnyCopy) {
  fs.MakeDirs("C:\\occupied");
  fs.Write("C:\\occupied\\file", "x");
  for (const char* target : {"", "   ", "C:\\occupied\\file", "C:\\host\\html\\site", "c:/HOST/html"}) {
    ExportResult r = Run(target);
    EXPECT_FALSE(r.status.ok()) << target;
    EXPECT_FALSE(r.status.message().empty());
  }
  EXPECT_FALSE(fs.IsDir("C:\\host\\html\\site"));
  EXPECT_FALSE(fs.IsFile("C:\\host\\html\\starthere.html"));
  fs.read_only.push_back("C:\\locked");
  ExportResult r = Run("C:\\locked\\site");
  EXPECT_FALSE(r.status.ok());
  EXPECT_TRUE(Has(r.status.message(), "cannot be created"));
}

// On a real folder tree: a target inside the HTML folder is refused however the two are
// written (relative or absolute, "." and "..") or reached (a link); links in the HTML folder
// are copied as links, never entered.
TEST(TargetFolderOnDisk, InsideTheHtmlFolderAndLinksInIt) {
  char tmpl[] = "/tmp/html-target.XXXXXX";
  const std::string root = mkdtemp(tmpl);
  std::unique_ptr<FileSystem> fs = NewSystemFileSystem();
  const std::string html = root + "/model/HTML";
  ASSERT_TRUE(fs->MakeDirs(html + "/dgrs").ok());
  ASSERT_TRUE(fs->MakeDirs(root + "/elsewhere").ok());
  std::filesystem::create_symlink(html + "/dgrs", root + "/elsewhere/link");
  const std::string relative_html = std::filesystem::relative(html, std::filesystem::current_path()).string();
  const struct {
    std::string target, source;
  } inside[] = {
      {html + "/site", relative_html},
      {relative_html + "/site", html},
      {"./" + relative_html + "/x/../site", html},
      {root + "/model/./HTML/x/../site", html},
      {root + "/model/HTML//", html},
      {root + "/elsewhere/link", html},
      {root + "/elsewhere/link/site", html},
  };
  for (const auto& c : inside) {
    Status st = SiteExporter::CheckTargetFolder(*fs, c.target, c.source);
    EXPECT_FALSE(st.ok()) << c.target << " in " << c.source;
    EXPECT_TRUE(Has(st.message(), "lies inside the model's HTML folder")) << st.message();
  }
  EXPECT_FALSE(fs->IsDir(html + "/site"));
  EXPECT_FALSE(fs->IsDir(html + "/dgrs/site"));
  EXPECT_TRUE(SiteExporter::CheckTargetFolder(*fs, root + "/model/site", relative_html).ok());

  // One link back to the folder itself, one out of it: the copy ends and takes neither inside.
  ASSERT_TRUE(fs->Write(html + "/dgrs/100100.html", "x").ok());
  std::filesystem::create_symlink(html, html + "/dgrs/loop");
  std::filesystem::create_symlink(root + "/elsewhere", html + "/out");
  RecursiveCopier copier(*fs);
  ASSERT_TRUE(copier.CopyFiles(html + "\\*.*", root + "/model/site").ok());
  EXPECT_TRUE(fs->IsFile(root + "/model/site/dgrs/100100.html"));
  EXPECT_TRUE(fs->IsLink(root + "/model/site/dgrs/loop"));
  EXPECT_TRUE(fs->IsLink(root + "/model/site/out"));
  std::filesystem::remove_all(root);
}

// The copy leaves out the diagram pages that are rebuilt right after it; a copier that cannot
// leave files out (the shell's) copies them too, and the site comes out the same.
TEST_F(SiteFixture, SameSiteWhetherTheCopyLeavesThePagesOutOrNot) {
  struct WholeCopier : FolderCopier {
    explicit WholeCopier(FileSystem& fs) : inner(fs) {}
    Status CopyFiles(const std::string& pattern, const std::string& dest) override {
      return inner.CopyFiles(pattern, dest);
    }
    RecursiveCopier inner;
  } whole{fs};
  fs.Write("C:\\host\\html\\dgrs\\notes.txt", "kept");
  ASSERT_TRUE(Run("C:\\a").status.ok());
  SiteExporter e(m, types, fs, whole, clock, ExportSettings{}, "C:\\prog");
  ASSERT_TRUE(e.ExportSite("C:\\b", "Model Orders", "C:\\refs.txt").status.ok());
  std::vector<DirEntry> a, b;
  ASSERT_TRUE(fs.List("C:\\a\\dgrs", &a).ok());
  ASSERT_TRUE(fs.List("C:\\b\\dgrs", &b).ok());
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a.size(), 5u);  // two pages, their pictures, the other file
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(File("C:\\a\\dgrs\\" + a[i].name), File("C:\\b\\dgrs\\" + b[i].name)) << a[i].name;
  }
  EXPECT_TRUE(Has(File("C:\\a\\dgrs\\100200.html"), "dgrtitle"));
  EXPECT_EQ(File("C:\\a\\dgrs\\notes.txt"), "kept");
}

// On a real folder tree: a host page that is a link is rebuilt into a page of the site's own;
// the file the link leads to, outside the site, stays as it is.
TEST(SiteOnDisk, AHostPageThatIsALinkIsNotWrittenThrough) {
  char tmpl[] = "/tmp/html-link.XXXXXX";
  const std::string root = mkdtemp(tmpl);
  std::unique_ptr<FileSystem> fs = NewSystemFileSystem();
  const std::string html = root + "/HTML";
  ASSERT_TRUE(fs->MakeDirs(html + "/dgrs").ok());
  const std::string host_page = kHostPage;
  ASSERT_TRUE(fs->Write(root + "/outside.html", host_page).ok());
  std::filesystem::create_symlink(root + "/outside.html", html + "/dgrs/100100.html");
  SiteModel m;
  m.HtmlFolder = html;
  m.Diagrams = {Dgr(100100, 18, 1, "Org")};
  m.BuildIndexes();
  TestTypeTexts types;
  RecursiveCopier copier(*fs);
  FixedClock clock{DateTime{2024, 3, 5}};
  SiteExporter e(m, types, *fs, copier, clock, ExportSettings{}, TALVO_HTML_DATA_DIR);
  ExportResult r = e.ExportSite(root + "/site", "T", root + "/refs.txt");
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  std::string outside, page;
  ASSERT_TRUE(fs->Read(root + "/outside.html", &outside).ok());
  EXPECT_EQ(outside, host_page);
  EXPECT_FALSE(fs->IsLink(root + "/site/dgrs/100100.html"));
  ASSERT_TRUE(fs->Read(root + "/site/dgrs/100100.html", &page).ok());
  EXPECT_TRUE(Has(page, "<h1 class=\"dgrtitle\">Organizational Diagram <em>Org</em></h1>")) << page;
  std::filesystem::remove_all(root);
}

TEST_F(SiteFixture, ReferenceListFailureIsAnError) {
  fs.read_only.push_back("C:\\refs.txt");
  ExportResult r = Run("C:\\site");
  ASSERT_FALSE(r.status.ok());
  EXPECT_TRUE(Has(r.status.message(), "The site is complete, but the document reference list could not be written."))
      << r.status.message();
  EXPECT_TRUE(fs.IsFile("C:\\site\\etc\\diagramlist.html"));
}

TEST_F(SiteFixture, IncompleteInstallationIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* what;
    std::vector<const char*> remove;  // files of the program folder
    std::vector<const char*> named;   // what the error must name
  } cases[] = {
      {"a template", {"snippets\\menubar.htt"}, {"snippets\\menubar.htt"}},
      {"the tree script", {"assets\\tree.js"}, {"assets\\tree.js"}},
      {"the pictures", {"assets\\images\\folder.gif", "assets\\images\\iconDesktop.gif"},
       {"assets\\images\\folder.gif", "assets\\images\\iconDesktop.gif"}},
      {"every asset",
       {"assets\\tree.js", "assets\\site.css", "assets\\images\\folder.gif", "assets\\images\\iconDesktop.gif"},
       {"assets\\tree.js", "assets\\site.css", "assets\\images\\folder.gif"}},
  };
  auto fresh = [this] {
    fs = MemoryFileSystem();
    m = SiteModel();
    SetUp();
  };
  for (const Case& c : cases) {
    fresh();
    for (const char* f : c.remove) ASSERT_TRUE(fs.Remove(std::string("C:\\prog\\") + f).ok()) << f;
    ExportResult r = Run("C:\\site");
    ASSERT_FALSE(r.status.ok()) << c.what;
    for (const char* f : c.named) EXPECT_TRUE(Has(r.status.message(), f)) << c.what << ": " << r.status.message();
    EXPECT_FALSE(fs.IsDir("C:\\site")) << c.what;
    EXPECT_FALSE(fs.IsFile("C:\\refs.txt")) << c.what;
  }
  // What a template links to in the etc folder is looked for too; other links are not.
  fresh();
  fs.Write("C:\\prog\\snippets\\top.htt",
           "<img src=\"images/logo.png\"> <a href=\"dict.%%%htmlext%%%#x\">d</a> <a href='../starthere.html'>s</a>"
           "<a href=\"http://example.org/a.css\">w</a><link href=\"../%%%etcfolder%%%/site.css\">");
  ExportResult r = Run("C:\\site");
  ASSERT_FALSE(r.status.ok());
  EXPECT_TRUE(Has(r.status.message(), ": assets\\images\\logo.png.")) << r.status.message();
  fs.Write("C:\\prog\\assets\\images\\logo.png", "png");
  EXPECT_TRUE(Run("C:\\site").status.ok());
}

// Model texts in link targets: the targets are URL-encoded, the visible texts stay as they are.
TEST_F(ExportFixture, LinkTargetsAreUrlEncoded) {
  ExportSettings s;
  s.dgrs = "diagram pages";
  m.Diagrams = {Dgr(4711, 14, 1, "Main")};
  m.Presentations = {Dgr(100900, 22, 5, "Q#1 100% M\xFCller?")};
  AddName(m, 1, "R&D #2", {{4711, 161, 3, 1}});
  SiteExporter e = Exporter(s);
  Lines list, tree, front, defrefs;
  e.BuildDiagramList(list);
  e.WriteTreeScript(tree, false, e.default_file());
  e.BuildFrontPage(front);
  int defs, refs;
  e.ListDefRefs(1, defrefs, &defs, &refs);
  EXPECT_TRUE(Has(Joined(list), "<a href=\"../diagram%20pages/%20%204711.html\">  4711.html</a>"));
  EXPECT_TRUE(Has(Joined(tree), "\"../diagram%20pages/%20%204711.html\", \"mainFrame\");"));
  EXPECT_TRUE(Has(Joined(front), "<li><a href=\"Q%231%20100%25%20M%C3%BCller%3F.html\" target=\"_blank\">"
                                 "Q#1 100% M\xFCller?</a></li>"));
  EXPECT_EQ(defrefs.at(0), "<li><b>DEF</b> in <a href=\"../diagram%20pages/%20%204711.html#R%26D%20%232\"><i>Business "
                           "Process Main</i></a> as <i>Organizational unit</i> (1 times)</li>");
  // The folder placeholders lead to the same folders from the templates.
  for (const Placeholder& p : e.placeholders()) {
    if (p.name == "dgrsfolder") {
      EXPECT_EQ(p.value, "diagram%20pages");
    }
  }
}

// The search index and the tree legend beside the assets: what the search can find is what
// the pages show (names of the by-name pages, types of the by-type page, every diagram), texts
// as script strings, and no type looked up again (an unknown type shows its message once per
// look-up of the pages, not more).
TEST_F(SiteFixture, SearchIndexAndLegend) {
  m.Diagrams.push_back(Dgr(100300, 29, 9, "Odd_one", 0, "Odd"));
  m.Diagrams[0].AltName = "Hauptprozess";
  AddName(m, 5003, "Only a class", {{100100, 10, 3, 1}});       // left out of the occurrence lists
  AddName(m, 5004, "Elsewhere", {{999999, 161, 3, 1}});         // in no diagram of the model
  AddName(m, 5005, "Say \"hi\" \\ there", {{100200, 208, 20, 1}});
  AddName(m, 5006, "Hidden type", {{100200, 16, 20, 1}});       // left out, and on no by-type page
  m.BuildIndexes();
  ASSERT_TRUE(Run("C:\\site").status.ok());
  const std::string index = File("C:\\site\\etc\\searchindex.js");
  EXPECT_TRUE(Has(index, "siteSearchIndex({\r\ndgrs: \"../dgrs/\", ext: \".html\",\r\n")) << index;
  EXPECT_TRUE(Has(index, "dtypes: [\r\n\"BP\", \"Business Process\",\r\n\"TD\", \"Task Details\",\r\n\"\", \"unknown\",\r\n],"))
      << index;
  EXPECT_TRUE(Has(index, "diagrams: [\r\n100100, \"Main\", \"Hauptprozess\", 0,\r\n100200, \"Step\", \"\", 1,\r\n"
                         "100300, \"Odd_one\", \"\", 2,\r\n],"))
      << index;
  EXPECT_TRUE(Has(index, "types: [\r\n\"Organizational unit\",\r\n\"Data store\",\r\n\"Task\",\r\n\"Class\",\r\n],")) << index;
  EXPECT_TRUE(Has(index, "names: [\r\n\"Clerk\",\r\n\"Ledger\",\r\n\"Say \\\"hi\\\" \\\\ there\",\r\n]\r\n});"))
      << index;
  EXPECT_EQ(File("C:\\site\\etc\\legend.js"),
            "/* The tree's type codes and their long names. */\r\ntreeLegend([\r\n\"BP\", \"Business Process\",\r\n"
            "\"TD\", \"Task Details\",\r\n\"\", \"unknown\",\r\n]);\r\n");
  // Two trees and the list's two columns: four look-ups of the unknown type, four messages.
  EXPECT_EQ(std::count(types.errors.begin(), types.errors.end(), 299), 4);
  // The template's link to the legend does not ask for it among the installed assets.
  EXPECT_TRUE(Has(File("C:\\site\\etc\\treefull.html"), "<script src=\"legend.js\"></script>"));
  EXPECT_FALSE(fs.IsFile("C:\\prog\\assets\\legend.js"));
}

TEST_F(SiteFixture, EmptyModelStillLeadsSomewhere) {
  m = SiteModel();  // code 3 alone: no header, no diagram, no name
  m.BuildIndexes();
  ExportResult r = Run("C:\\empty");
  ASSERT_TRUE(r.status.ok()) << r.status.message();
  EXPECT_TRUE(Has(File("C:\\empty\\index.html"), "src=\"dgrs/../etc/diagramlist.html\""));
  EXPECT_TRUE(fs.IsDir("C:\\empty\\dgrs"));
  EXPECT_TRUE(fs.IsFile("C:\\empty\\etc\\diagramlist.html"));
}

}  // namespace
}  // namespace talvo::html
