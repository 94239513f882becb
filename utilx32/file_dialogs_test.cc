/*
 * Tests the dialog setups, filter conversion, RunFileDialog's answers and error boxes,
 * CreateEmptyFolder on a memory file system and on a real temporary folder tree, and the picture
 * preview's kind detection, fitting, caption and metafile header reading. The dialog tests drive
 * ScriptedDialog, a port whose answer each test sets field by field before a run. FakeMessageBox
 * records each box in `shown`, which is cleared before every case that counts boxes.
 */
#include "utilx32/file_dialogs.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "common/messagebox.h"
#include "common/path.h"
#include "utilx32/file_functions.h"
#include "utilx32/picture_preview.h"

namespace talvo {
namespace {

// Stands in for the dialog: keeps the setup it was handed in `seen` and answers with whatever
// `choose`, `file` and `result` hold at the moment of the call.
class ScriptedDialog : public FileDialogPort {
 public:
  Status Run(const FileDialogSetup& setup, bool* chosen, std::string* file_name) override {
    seen = setup;
    *chosen = choose;
    *file_name = file;
    return result;
  }
  FileDialogSetup seen;
  bool choose = true;
  std::string file = "C:\\Pictures\\diagram.gif";
  // Left default-constructed, which the first runs below expect to be Ok, until the error cases
  // set it.
  Status result;
};

TEST(FileDialogs, SetupsOfTheThreeDialogs) {
  FileDialogSetup pic = PictureDialogSetup("Choose picture", "");
  EXPECT_EQ(pic.filter, std::string("All graphic files (*.BMP,*.GIF,*.WMF)|*.BMP;*.WMF;*.GIF|BMP files (*.BMP)|*.BMP|"
                                    "GIF files (*.GIF)|*.GIF|WMF files (*.WMF)|*.WMF"));
  EXPECT_EQ(pic.options, unsigned{kOfnHideReadOnly | kOfnPathMustExist | kOfnFileMustExist | kOfnEnableSizing});
  EXPECT_EQ(pic.initial_folder, "");  // the system's default folder

  FileDialogSetup open = OpenDialogSetup("Open", "Models|*.mdl", "C:\\Models\\");
  EXPECT_EQ(open.options, pic.options);  // a file that does not exist is refused
  EXPECT_EQ(open.initial_folder, "C:\\Models\\");

  // As hostsvc32 passes a proposed name: the whole path as file name, its folder as start.
  FileDialogSetup save = SaveDialogSetup("Save", "RTF|*.rtf", ".rtf", "C:\\Out\\", "C:\\Out\\model.rtf");
  EXPECT_EQ(save.file_name, "C:\\Out\\model.rtf");
  EXPECT_EQ(save.initial_folder, "C:\\Out\\");
  // SaveDialogSetup drops the leading dot of ".rtf".
  EXPECT_EQ(save.default_ext, "rtf");
  EXPECT_EQ(save.options, unsigned{kOfnHideReadOnly | kOfnEnableSizing});  // no overwrite prompt
}

TEST(FileDialogs, FilterInCommonDialogForm) {
  using namespace std::string_literals;
  // The `s` literals keep the embedded zeros; a plain literal would end the expected string at its
  // first zero. Four pieces are even, so only the final zero follows the last piece's own zero.
  EXPECT_EQ(CommonDialogFilter("Text (*.txt)|*.txt|All|*.*"), "Text (*.txt)\0*.txt\0All\0*.*\0\0"s);
  EXPECT_EQ(CommonDialogFilter("Lonely"), "Lonely\0\0\0"s);
  EXPECT_EQ(CommonDialogFilter(""), "\0\0"s);
}

TEST(FileDialogs, AnswersAndErrorBoxes) {
  ScriptedDialog dlg;
  FakeMessageBox boxes;
  std::string answer = "untouched";
  // Uses the scripted defaults, chosen and a file name, so the answer is overwritten with that
  // name.
  EXPECT_TRUE(RunFileDialog(dlg, boxes, PictureDialogSetup("P", ""), &answer));
  EXPECT_EQ(answer, "C:\\Pictures\\diagram.gif");

  answer = "untouched";
  dlg.choose = false;  // Cancel
  EXPECT_FALSE(RunFileDialog(dlg, boxes, OpenDialogSetup("O", "", ""), &answer));
  // A cancel leaves the answer as it was and shows no box.
  EXPECT_EQ(answer, "untouched");
  EXPECT_TRUE(boxes.shown.empty());

  struct Case {
    FileDialogSetup setup;
    const char* text;
  } cases[] = {
      {PictureDialogSetup("P", ""), "This picture cannot be opened: invalid filter"},
      {OpenDialogSetup("O", "", ""), "Error in select file dialog: invalid filter"},
      {SaveDialogSetup("S", "", "", "", ""), "Error in save file dialog: invalid filter"},
  };
  // From here on every run fails, and each dialog kind must show exactly one box whose text is its
  // own prefix followed by the port's message.
  dlg.result = Status::Error("invalid filter");
  for (const Case& c : cases) {
    boxes.shown.clear();
    EXPECT_FALSE(RunFileDialog(dlg, boxes, c.setup, &answer));
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, c.text);
    // The low four bits hold the button set; masking drops the error icon flag that RunFileDialog
    // adds.
    EXPECT_EQ(boxes.shown[0].style & 0xF, unsigned{kMbOk});
  }
  // The failing runs never wrote the answer, so it still holds the value from the cancel case.
  EXPECT_EQ(answer, "untouched");
}

TEST(CreateEmptyFolder, EmptiesCreatesAndReportsFailures) {
  MemoryFileSystem fs;
  FileSystemTreeDeleter deleter(fs);
  FakeMessageBox boxes;
  FakePathSystem paths;
  ASSERT_TRUE(fs.MakeDirs("C:\\Work\\Export\\dgrs").ok());
  ASSERT_TRUE(fs.Write("C:\\Work\\Export\\index.html", "x").ok());
  ASSERT_TRUE(fs.Write("C:\\Work\\Export\\dgrs\\d1.html", "x").ok());

  // Export holds a file and a subfolder with a file; afterwards the folder must exist and list no
  // entries.
  EXPECT_TRUE(CreateEmptyFolder(fs, deleter, boxes, paths, "C:\\Work\\Export"));
  std::vector<DirEntry> entries;
  ASSERT_TRUE(fs.List("C:\\Work\\Export", &entries).ok());
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(CreateEmptyFolder(fs, deleter, boxes, paths, "C:\\Work\\Fresh\\"));  // missing: just created
  EXPECT_TRUE(fs.IsDir("C:\\Work\\Fresh"));
  EXPECT_TRUE(CreateEmptyFolder(fs, deleter, boxes, paths, "Fresh\\.\\")) << "relative to the current folder";
  EXPECT_TRUE(boxes.shown.empty());

  // A missing parent is not created; drives, shares, first-level folders and the system's
  // folders are never emptied, however they are written.
  ASSERT_TRUE(fs.MakeDirs("C:\\Windows\\System32").ok());
  ASSERT_TRUE(fs.Write("C:\\boot.ini", "x").ok());
  ASSERT_TRUE(fs.Write("C:\\Windows\\win.ini", "x").ok());
  for (const char* path : {"C:\\Work\\No\\Such\\Parent", "C:\\", "C:", "", "\\\\server\\share\\", "\\", "C:\\.",
                           "C:\\x\\..", "C:.", "\\.", "C:/.", "\\\\?\\UNC\\srv\\share", "\\\\?\\C:\\", "C:\\Work",
                           "C:\\Windows\\", "c:\\windows.", "C:\\Windows\\System32\\..", "C:\\Users\\me"}) {
    boxes.shown.clear();
    EXPECT_FALSE(CreateEmptyFolder(fs, deleter, boxes, paths, path)) << path;
    ASSERT_EQ(boxes.shown.size(), 1u) << path;
    // The box names the path exactly as passed, not its canonical form, which is why the empty and
    // slash-variant paths appear verbatim.
    EXPECT_EQ(boxes.shown[0].text, std::string("Cannot prepare export folder: ") + path);
  }
  // The files beside and inside the guarded folders must survive every refused call.
  EXPECT_TRUE(fs.IsFile("C:\\boot.ini"));
  EXPECT_TRUE(fs.IsFile("C:\\Windows\\win.ini"));
  EXPECT_TRUE(fs.IsDir("C:\\Work\\Export"));

  // A folder that cannot be emptied is reported, not answered as done.
  ASSERT_TRUE(fs.Write("C:\\Work\\Export\\locked.txt", "x").ok());
  // With this file listed as read-only the emptying is expected to fail, and the call must answer
  // false with one box.
  fs.read_only.push_back("C:\\Work\\Export\\locked.txt");
  boxes.shown.clear();
  EXPECT_FALSE(CreateEmptyFolder(fs, deleter, boxes, paths, "C:\\Work\\Export"));
  EXPECT_EQ(boxes.shown.size(), 1u);
}

// On a real folder tree: links in the export folder, and the export folder as a link, never
// let the emptying reach what they lead to.
TEST(CreateEmptyFolder, LinksGoAsLinks) {
  // mkdtemp replaces the trailing X characters in place, so the template must be a writable array.
  char tmpl[] = "/tmp/utilx32-test.XXXXXX";
  std::string root = mkdtemp(tmpl);
  auto fs = NewSystemFileSystem();
  FileSystemTreeDeleter deleter(*fs);
  FakeMessageBox boxes;
  ASSERT_TRUE(fs->MakeDirs(root + "/outside/sub").ok());
  ASSERT_TRUE(fs->Write(root + "/outside/keep.txt", "x").ok());
  ASSERT_TRUE(fs->MakeDirs(root + "/site/dgrs").ok());
  ASSERT_TRUE(fs->Write(root + "/site/dgrs/d1.html", "x").ok());
  // Three links: a folder link inside the tree, a file link in the export folder, and a link that
  // stands for the export folder itself.
  std::filesystem::create_symlink(root + "/outside", root + "/site/dgrs/linked");
  std::filesystem::create_symlink(root + "/outside/keep.txt", root + "/site/file-link");
  std::filesystem::create_symlink(root + "/outside", root + "/linked-site");

  EXPECT_TRUE(CreateEmptyFolder(*fs, deleter, boxes, SystemPaths(), root + "/site"));
  EXPECT_TRUE(std::filesystem::is_empty(root + "/site"));
  // The export folder is itself a link: it is removed as a link and replaced by a real empty
  // folder, so the linked folder keeps its contents.
  EXPECT_TRUE(CreateEmptyFolder(*fs, deleter, boxes, SystemPaths(), root + "/linked-site"));
  EXPECT_FALSE(fs->IsLink(root + "/linked-site"));
  EXPECT_TRUE(fs->IsDir(root + "/linked-site"));
  EXPECT_TRUE(fs->IsFile(root + "/outside/keep.txt"));
  EXPECT_TRUE(fs->IsDir(root + "/outside/sub"));
  EXPECT_TRUE(boxes.shown.empty());
  std::filesystem::remove_all(root);
}

TEST(PicturePreview, KindFitAndCaption) {
  EXPECT_EQ(PictureKindOf("C:\\a\\b.GIF"), PictureKind::kGif);
  EXPECT_EQ(PictureKindOf("b.bmp"), PictureKind::kBmp);
  EXPECT_EQ(PictureKindOf("b.Wmf"), PictureKind::kWmf);
  EXPECT_EQ(PictureKindOf("b.png"), PictureKind::kNone);
  // A name that is only the extension, without a dot, is no picture.
  EXPECT_EQ(PictureKindOf("gif"), PictureKind::kNone);

  struct Case {
    int pw, ph, bw, bh;
    PreviewRect want;
  } cases[] = {
      {50, 20, 100, 100, {25, 40, 50, 20}},     // small: kept, centred
      {400, 100, 200, 200, {0, 75, 200, 50}},   // wide: width fits
      {100, 400, 200, 200, {75, 0, 50, 200}},   // tall: height fits
      {5000, 1, 100, 100, {0, 49, 100, 1}},     // never thinner than a pixel
      {0, 10, 100, 100, {0, 0, 0, 0}},          // nothing to draw
  };
  for (const Case& c : cases) {
    PreviewRect r = FitPicture(c.pw, c.ph, c.bw, c.bh);
    EXPECT_EQ(r.x, c.want.x) << c.pw << "x" << c.ph;
    EXPECT_EQ(r.y, c.want.y) << c.pw << "x" << c.ph;
    EXPECT_EQ(r.width, c.want.width) << c.pw << "x" << c.ph;
    EXPECT_EQ(r.height, c.want.height) << c.pw << "x" << c.ph;
  }
  EXPECT_EQ(PreviewCaption(true, 640, 480), "640 x 480");
  EXPECT_EQ(PreviewCaption(false, 0, 0), "(None)");
}

TEST(PicturePreview, MetafileHeaders) {
  // A minimal standard header: six given bytes, padded with zeros to 18 bytes.
  std::string standard("\x01\x00\x09\x00\x00\x03", 6);
  standard.resize(18, '\0');
  WmfInfo info;
  ASSERT_TRUE(ReadWmfInfo(standard, &info).ok());
  EXPECT_FALSE(info.placeable);
  EXPECT_EQ(info.records_offset, 0u);

  // Placeable: a box of 1440 x 720 units at 1440 per inch is 96 x 48 pixels.
  std::string placeable("\xD7\xCD\xC6\x9A\x00\x00", 6);
  auto put16 = [&](int v) {
    placeable.push_back(static_cast<char>(v & 0xFF));
    placeable.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  // put16 writes little-endian words. At 96 pixels per inch, 1440 units at 1440 per inch give 96
  // pixels wide and 720 give 48 high.
  put16(0), put16(0), put16(1440), put16(720), put16(1440);
  // Six more zero bytes bring the placeable part to 6 + 10 + 6 = 22 bytes, the offset where the
  // standard header starts.
  placeable.append(6, '\0');
  placeable += standard;
  ASSERT_TRUE(ReadWmfInfo(placeable, &info).ok());
  EXPECT_TRUE(info.placeable);
  EXPECT_EQ(info.width, 96);
  EXPECT_EQ(info.height, 48);
  EXPECT_EQ(info.records_offset, 22u);

  // Thirty bytes leave only 8 of the 18 standard-header bytes after the 22-byte placeable part, so
  // reading must fail.
  EXPECT_FALSE(ReadWmfInfo(placeable.substr(0, 30), &info).ok());
  EXPECT_FALSE(ReadWmfInfo("GIF89a", &info).ok());
}

}  // namespace
}  // namespace talvo
