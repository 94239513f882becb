// Checks the Win32 ports on a real Windows (Wine): files, INI files through the profile
// functions, the clock, and a window on the display. Exit code 0 when all hold.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/ini.h"

namespace {
// Counts the failed checks; the exit code at the end is 0 only while this stays at zero.
int failures = 0;
void Check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}
}  // namespace

int main() {
  using namespace talvo;
  char tmp[MAX_PATH];
  GetTempPathA(MAX_PATH, tmp);
  // GetTempPathA answers with a trailing backslash, so the folder name can be appended directly.
  std::string dir = std::string(tmp) + "talvo-ports-test";
  auto fs = NewSystemFileSystem();
  Check(fs->MakeDirs(dir + "\\a\\b").ok(), "MakeDirs");
  Check(fs->IsDir(dir + "\\a\\b"), "IsDir");
  std::string file = dir + "\\a\\b\\x.txt";
  Check(fs->Write(file, "one\r\ntwo").ok(), "Write");
  Check(fs->Append(file, "\r\nthree").ok(), "Append");
  std::string data;
  Check(fs->Read(file, &data).ok() && data == "one\r\ntwo\r\nthree", "Read");
  std::vector<DirEntry> entries;
  // Only folder "b" lies directly in "a" (x.txt is one level deeper), so exactly one entry, a
  // folder, is expected.
  Check(fs->List(dir + "\\a", &entries).ok() && entries.size() == 1 && entries[0].is_dir, "List");
  Check(!fs->Read(dir + "\\missing.txt", &data).ok(), "Read of a missing file fails");

  // A file written in pieces, one of them larger than the write buffer, replacing a longer one.
  std::string big(700000, 'b');
  // Every 4093rd byte becomes a digit, so a piece written twice, shifted or out of order reads
  // back differently: i = 0 gives '0', i = 4093 gives '3'.
  for (size_t i = 0; i < big.size(); i += 4093) big[i] = static_cast<char>('0' + i % 10);
  std::string pieces[] = {"first\r\n", big, std::string(200000, 'c'), std::string(100000, 'd'), "last"};
  std::string whole;
  for (const std::string& p : pieces) whole += p;
  // The file first holds twice the expected content; the read-back only matches if Create
  // truncated it.
  Check(fs->Write(file, whole + whole).ok(), "Write before Create");
  std::unique_ptr<FileWriter> writer;
  Check(fs->Create(file, &writer).ok(), "Create");
  if (writer) {
    for (const std::string& p : pieces) Check(writer->Write(p).ok(), "FileWriter::Write");
    Check(writer->Close().ok(), "FileWriter::Close");
  }
  Check(fs->Read(file, &data).ok() && data == whole, "pieces read back in order");
  Check(!fs->Create(dir + "\\missing\\x.txt", &writer).ok(), "Create in a missing folder fails");

  std::string ini_path = dir + "\\t.ini";
  auto ini = OpenIniFile(ini_path);
  Check(ini->WriteString("Export Parameters", "HTML Target Folder", "C:\\site").ok(), "WriteString");
  Check(ini->WriteInteger("HTML Image", "max W on P", 640).ok(), "WriteInteger");
  // Section and key are spelled in a different case from the write above.
  Check(ini->ReadString("export parameters", "html target folder", "") == "C:\\site", "ReadString ignores case");
  Check(ini->ReadInteger("HTML Image", "max W on P", 0) == 640, "ReadInteger");
  Check(ini->ReadInteger("HTML Image", "missing", 940) == 940, "ReadInteger default");
  // The same file read by our own reader gives the same answers.
  ProfileIniFile own(*fs, ini_path);
  Check(own.ReadString("EXPORT PARAMETERS", "HTML Target Folder", "") == "C:\\site", "own reader agrees");

  Check(!SystemClock().ShortDate().empty(), "ShortDate");

  HWND w = CreateWindowExA(0, "STATIC", "probe", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  // Fails when there is no display to create a window on.
  Check(w != nullptr, "CreateWindow needs a display");
  if (w) DestroyWindow(w);

  // Files go first, then the folders from the deepest up, since a folder is removed only once it
  // is empty; results are not checked.
  fs->Remove(file);
  fs->Remove(ini_path);
  fs->RemoveDir(dir + "\\a\\b");
  fs->RemoveDir(dir + "\\a");
  fs->RemoveDir(dir);
  std::printf("%s\n", failures ? "ports: failures" : "ports: all checks passed");
  return failures ? 1 : 0;
}
