// Drives Function32's buffer protocol with any sequence of call kinds, lengths and bytes. The
// commands run against files in memory and fake shell and dialogs, so nothing on the machine
// is touched. Every buffer stays alive for the whole input, as the host's would, since the
// pending call keeps the addresses of argument buffers for the answers.
//
// Input: records of [kind][selector][length][bytes...]. A name call whose selector is below
// 0x80 takes a command name of the table (so that the commands are reached quickly), a text
// call whose selector is below 0x20 takes one of a few paths of the model world; otherwise
// the bytes are used as they stand.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "hostsvc32/fakes.h"
#include "hostsvc32/function32.h"

namespace {

const char* const kNames[] = {
    "GetUserName1",     "GetTempFileName",   "SetFileAttributes", "DeleteFile",
    "FileExists",       "DirectoryExists",   "AppendLineToLog",   "chdir",
    "ShortFileName",    "ModuleFolder",      "RenameFile",        "RenameFolder",
    "CopyFile",         "StringToFile",      "mkdir",             "rmdir",
    "ClearFolder",      "ClearDirectory0",   "ClearModelFolder",  "RemoveModelFolder",
    "CopyModelSubFolders", "RestoreModelFromBackupCopy", "CopyFolder", "CleanupModelFolder",
    "DeleteOlderFiles", "ModifyFolderName",  "GetFileNameList",   "ShellExecute",
    "WinHelp",          "MessageForm",       "OpenDialog",        "PictureDialog",
    "SaveDialog",       "SelectFolderSave",  "SelectFolderOpen",  "GetRepositoryPath",
    "SetRepositoryPath", "getusername1",     "Foo",               "3D"};

const char* const kPaths[] = {"C:\\Work\\M",          "C:\\Work\\M\\a.btr",     "C:\\Work\\M\\sub",
                              "C:\\Work\\Backup",     "C:\\Work\\Copy",         "C:\\Work\\M\\trace.trc",
                              "C:\\",                 "",                        "Model A",
                              "4",                    "C:\\Work\\M\\sub\\deep",  "help\\index.htm#t",
                              "www.x.y/a b",          "C:\\Repo\\CONTENTS\\TREPOS.INI", "C:\\Work\\M\\*",
                              "12"};

constexpr size_t kBufferSize = 4200;  // room for the longest answer after the kind byte

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  talvo::MemoryFileSystem fs;
  fs.MakeDirs("C:\\PROGRA~1\\TALVO");
  fs.MakeDirs("C:\\Work\\M\\sub\\deep");
  fs.MakeDirs("C:\\Work\\M\\EIF");
  fs.MakeDirs("C:\\Work\\Backup\\LOG");
  fs.MakeDirs("C:\\TEMP");
  fs.MakeDirs("C:\\Repo\\CONTENTS");
  fs.Write("C:\\Work\\M\\a.btr", "model");
  fs.Write("C:\\Work\\M\\trace.trc", "t");
  fs.Write("C:\\Work\\M\\x.lck", "l");
  fs.Write("C:\\Work\\M\\sub\\deep\\f.txt", "f");
  fs.Write("C:\\Work\\Backup\\store.btr", "s");
  fs.Write("C:\\Repo\\CONTENTS\\trepos.ini", "[r]");
  hostsvc32::FakePlatform platform(fs);
  platform.locked = {"C:\\Work\\M\\x.lck"};
  hostsvc32::FakeShell shell(fs);
  shell.execute_results["C:\\Work\\ok.htm"] = 42;
  shell.associations["c:\\work\\help\\index.htm"] = "C:\\Browser\\b.exe";
  hostsvc32::FakeDialogs dialogs;
  dialogs.replies = {3, 1, 2, 4, 0, 1};
  dialogs.answers = {"C:\\Work\\M\\chosen\\", "", std::string(300, 'a'), "C:\\TEMP"};
  talvo::FakeMessageBox boxes;
  boxes.answers = {talvo::kIdYes, talvo::kIdNo, talvo::kIdYes};
  hostsvc32::Function32Host host(hostsvc32::Ports{fs, platform, shell, dialogs, boxes});

  std::list<std::vector<unsigned char>> buffers;
  size_t pos = 0;
  for (int calls = 0; calls < 64 && pos + 3 <= size; ++calls) {
    uint8_t kind = data[pos], selector = data[pos + 1];
    size_t len = data[pos + 2] * 20u;  // up to 5100 bytes, past every limit
    pos += 3;
    if (len > size - pos) len = size - pos;
    buffers.emplace_back(kBufferSize + 1, 0);
    auto& b = buffers.back();
    b[0] = kind;
    std::string text;
    if (kind == 1 && selector < 0x80) {
      text = kNames[selector % (sizeof kNames / sizeof kNames[0])];
    } else if (kind == 2 && selector < 0x20) {
      text = kPaths[selector % (sizeof kPaths / sizeof kPaths[0])];
    } else {
      text.assign(reinterpret_cast<const char*>(data + pos), len);
      pos += len;
    }
    // The host's buffers hold zero-terminated texts; the last byte stays zero.
    std::memcpy(b.data() + 1, text.data(), text.size() < kBufferSize - 1 ? text.size() : kBufferSize - 1);
    host.Call(b.data());
  }
  return 0;
}
