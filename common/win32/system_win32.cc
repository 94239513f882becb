// The ports on Windows: files, INI files through the private-profile functions, the clock,
// message boxes.
#include <windows.h>

#include <algorithm>
#include <vector>

#include "common/clock.h"
#include "common/filesystem.h"
#include "common/ini.h"
#include "common/text.h"
#include "common/win32/win32_util.h"

namespace talvo {

// Trailing line ends and spaces are trimmed; if FormatMessageA finds no text (n = 0), "System
// error <code>" is returned instead.
std::string SystemErrorText(DWORD code) {
  char buf[1024];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buf,
                           sizeof buf, nullptr);
  std::string s(buf, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  if (s.empty()) s = "System error " + std::to_string(code);
  return s;
}

// GetModuleFileNameA returns the buffer size when the name was cut, so the buffer doubles (260,
// 520, 1040, ...) until the answer is shorter than the buffer; 0 means failure and gives an empty
// string.
std::string ModuleFileName(HMODULE module) {
  std::vector<char> buf(MAX_PATH);
  while (true) {
    DWORD n = GetModuleFileNameA(module, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return std::string();
    if (n < buf.size()) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);
  }
}

int Win32MessageBox::Show(std::string_view caption, std::string_view text, unsigned style) {
  // The views are copied because MessageBoxA needs NUL-terminated texts; the pressed button's id
  // from MessageBoxA is returned as is.
  std::string c(caption), t(text);
  return MessageBoxA(owner_, t.c_str(), c.c_str(), style);
}

namespace {

// A symbolic link or junction (a name surrogate); some systems give no reparse tag for links.
bool IsLinkEntry(const WIN32_FIND_DATAA& fd) {
  if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  // With the reparse attribute set, dwReserved0 carries the reparse tag; a tag of 0 is counted as
  // a link.
  return fd.dwReserved0 == 0 || IsReparseTagNameSurrogate(fd.dwReserved0);
}

Status LastError(const std::string& what, const std::string& path) {
  // The error code is read first, before building the message can run other calls that change it.
  DWORD e = GetLastError();
  return Status::Error(what + " \"" + path + "\". " + SystemErrorText(e));
}

// Pieces are gathered in one buffer and written when it is full; a large piece goes straight
// through.
class Win32FileWriter : public FileWriter {
 public:
  // The handle is owned from here on: Close or the destructor closes it.
  Win32FileWriter(HANDLE h, std::string path) : h_(h), path_(std::move(path)) { buffer_.reserve(kBuffer); }
  // Only Close writes what is still buffered; the destructor just closes a handle that Close has
  // not already closed.
  ~Win32FileWriter() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Status Write(std::string_view data) override {
    // The first failure is kept in status_, and later writes return it without touching the file.
    if (!status_.ok()) return status_;
    // With kBuffer = 262144: a 7-byte piece is buffered; a 700000-byte one flushes those 7 bytes
    // and goes straight out; 200000 bytes are buffered; 100000 more would make 300000, so the
    // 200000 are flushed and the 100000 buffered.
    if (buffer_.size() + data.size() > kBuffer) {
      Put(buffer_.data(), buffer_.size());
      buffer_.clear();
      if (data.size() >= kBuffer) {
        Put(data.data(), data.size());
        return status_;
      }
    }
    buffer_.append(data);
    return status_;
  }
  Status Close() override {
    if (h_ == INVALID_HANDLE_VALUE) return status_;
    // After a failed write the remaining buffer is dropped rather than written after the gap.
    if (status_.ok()) Put(buffer_.data(), buffer_.size());
    buffer_.clear();
    // A write the system had only buffered can still fail when the file is closed.
    if (!CloseHandle(h_) && status_.ok()) status_ = LastError("Cannot write file", path_);
    h_ = INVALID_HANDLE_VALUE;
    return status_;
  }

 private:
  static constexpr size_t kBuffer = size_t{1} << 18;
  // WriteFile takes a DWORD count, so data goes out in chunks of at most 2^30 bytes; a write that
  // puts 0 bytes counts as a failure so the loop cannot spin.
  void Put(const char* p, size_t n) {
    while (n > 0 && status_.ok()) {
      DWORD put = 0;
      DWORD chunk = static_cast<DWORD>(n > (1u << 30) ? (1u << 30) : n);
      if (!::WriteFile(h_, p, chunk, &put, nullptr) || put == 0) {
        status_ = LastError("Cannot write file", path_);
        return;
      }
      p += put;
      n -= put;
    }
  }
  HANDLE h_;
  std::string path_;
  std::string buffer_;
  Status status_;
};

class Win32FileSystem : public FileSystem {
 public:
  Status Create(const std::string& path, std::unique_ptr<FileWriter>* writer) override {
    // CREATE_ALWAYS truncates an existing file; others may read it, but not write it, while the
    // writer holds it.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError("Cannot create file", path);
    *writer = std::make_unique<Win32FileWriter>(h, path);
    return Status::Ok();
  }
  Status Read(const std::string& path, std::string* data, size_t max_bytes) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError("Cannot open file", path);
    data->clear();
    // One read at the file's size; what a file that grows meanwhile still has comes in blocks
    // after it.
    LARGE_INTEGER size;
    size_t expected = 0;
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
      // The first read is capped at max_bytes: a 10-byte file with max_bytes 4 gives expected 4,
      // one read fills data, and the loop ends at got = 4.
      expected = static_cast<uint64_t>(size.QuadPart) < max_bytes ? static_cast<size_t>(size.QuadPart) : max_bytes;
    }
    size_t got = 0;
    data->resize(expected);
    char more[65536];
    while (got < max_bytes) {
      // While data still has unfilled room from the size taken above, reads go straight into it;
      // after that, 64 KiB blocks are read into more and appended.
      bool sized = got < data->size();
      size_t room = sized ? data->size() - got : std::min(sizeof more, max_bytes - got);
      DWORD want = room > (1u << 30) ? (1u << 30) : static_cast<DWORD>(room);
      DWORD n = 0;
      if (!::ReadFile(h, sized ? &(*data)[got] : more, want, &n, nullptr)) {
        Status s = LastError("Cannot read file", path);
        data->resize(got);
        CloseHandle(h);
        return s;
      }
      // A 0-byte read is the end of the file; a file that shrank leaves data cut back to got
      // below.
      if (n == 0) break;
      if (!sized) data->append(more, n);
      got += n;
    }
    data->resize(got);
    CloseHandle(h);
    return Status::Ok();
  }
  Status Write(const std::string& path, std::string_view data, bool append) {
    // Appending opens with FILE_APPEND_DATA and OPEN_ALWAYS, so writes land at the end and a
    // missing file is created; otherwise CREATE_ALWAYS truncates.
    HANDLE h = CreateFileA(path.c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError("Cannot create file", path);
    size_t done = 0;
    while (done < data.size()) {
      DWORD put = 0;
      DWORD chunk = static_cast<DWORD>(data.size() - done > (1u << 30) ? (1u << 30) : data.size() - done);
      if (!::WriteFile(h, data.data() + done, chunk, &put, nullptr) || put == 0) {
        Status s = LastError("Cannot write file", path);
        CloseHandle(h);
        return s;
      }
      done += put;
    }
    // A write the system had only buffered can still fail when the file is closed.
    if (!CloseHandle(h)) return LastError("Cannot write file", path);
    return Status::Ok();
  }
  Status Write(const std::string& path, std::string_view data) override { return Write(path, data, false); }
  Status Append(const std::string& path, std::string_view data) override { return Write(path, data, true); }
  bool IsFile(const std::string& path) override {
    // A missing path gives INVALID_FILE_ATTRIBUTES, so both IsFile and IsDir answer false for it.
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  bool IsDir(const std::string& path) override {
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  Status MakeDir(const std::string& path) override {
    if (!CreateDirectoryA(path.c_str(), nullptr)) return LastError("Cannot create folder", path);
    return Status::Ok();
  }
  Status List(const std::string& path, std::vector<DirEntry>* entries) override {
    entries->clear();
    WIN32_FIND_DATAA fd;
    std::string pattern = IncludeTrailingBackslash(path) + "*";
    HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
      // ERROR_FILE_NOT_FOUND means nothing matched the pattern, answered as an empty list; any
      // other failure is an error.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return Status::Ok();
      return LastError("Cannot open folder", path);
    }
    do {
      std::string name = fd.cFileName;
      // The "." and ".." entries are skipped, so entries holds only the folder's own contents.
      if (name == "." || name == "..") continue;
      DirEntry e;
      e.name = name;
      e.is_dir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      e.is_link = IsLinkEntry(fd);
      // The two 32-bit halves join into the 64-bit size.
      e.size = (static_cast<uint64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
      entries->push_back(e);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return Status::Ok();
  }
  Status Remove(const std::string& path) override {
    if (!DeleteFileA(path.c_str())) return LastError("Cannot delete file", path);
    return Status::Ok();
  }
  Status RemoveDir(const std::string& path) override {
    // Some systems remove a link to a folder and still report a failure.
    if (!RemoveDirectoryA(path.c_str()) && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      return LastError("Cannot remove folder", path);
    return Status::Ok();
  }
  bool IsLink(const std::string& path) override {
    std::string p = ExcludeTrailingBackslash(path);
    // Wildcards would make FindFirstFileA match some other entry, so such a name is never a link.
    if (p.find_first_of("*?") != std::string::npos) return false;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(p.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return false;
    FindClose(h);
    return IsLinkEntry(fd);
  }
  Status CopyLink(const std::string& from, const std::string& to) override {
    // Where the link leads, then a symbolic link of our own to the same place (the system may
    // refuse it to users without the right).
    DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError("Cannot read the link", from);
    HANDLE h = CreateFileA(from.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError("Cannot read the link", from);
    wchar_t target[4096];
    DWORD n = GetFinalPathNameByHandleW(h, target, 4096, VOLUME_NAME_DOS);
    CloseHandle(h);
    // The call returns the needed size when the buffer is too small, so n >= 4096 also means the
    // target could not be read.
    if (n == 0 || n >= 4096) return Status::Error("Cannot read the link \"" + from + "\".");
    wchar_t name[4096];
    // The -1 length includes the terminating NUL in the converted name.
    int m = MultiByteToWideChar(CP_ACP, 0, to.c_str(), -1, name, 4096);
    if (m <= 0) return Status::Error("Cannot create the link \"" + to + "\".");
    DWORD flags = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    const DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE, newer systems only
    // The first attempt asks for creation without the privilege; if that fails, it is retried with
    // the plain flags, and its result is judged only by the check below.
    if (!CreateSymbolicLinkW(name, target, flags | kUnprivileged)) CreateSymbolicLinkW(name, target, flags);
    if (!IsLink(to)) return Status::Error("Cannot create the link \"" + to + "\".");
    return Status::Ok();
  }
  Status Copy(const std::string& from, const std::string& to, bool overwrite) override {
    // CopyFileA's third argument means "fail if it exists", hence the inversion of overwrite.
    if (!CopyFileA(from.c_str(), to.c_str(), overwrite ? FALSE : TRUE)) return LastError("Cannot copy file", from);
    return Status::Ok();
  }
  // No state of its own: reads and changes may run on different threads.
  bool ConcurrentReads() const override { return true; }
  Status Rename(const std::string& from, const std::string& to) override {
    // An existing target is replaced, and MOVEFILE_WRITE_THROUGH makes the call return only once
    // the move has been flushed.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
      return LastError("Cannot rename file", from);
    return Status::Ok();
  }
};

class Win32Clock : public Clock {
 public:
  DateTime Now() override {
    SYSTEMTIME st;
    // Local time, not UTC.
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
  }
  std::string ShortDate() override {
    char buf[128];
    int n = GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, nullptr, nullptr, buf, sizeof buf);
    // The count from GetDateFormatA includes the terminating NUL, so a 10-character date gives n =
    // 11 and 10 characters are kept.
    return n > 0 ? std::string(buf, static_cast<size_t>(n - 1)) : std::string();
  }
};

class Win32IniFile : public IniFile {
 public:
  explicit Win32IniFile(std::string path) : path_(std::move(path)) {}
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) override {
    std::vector<char> buf(2048);
    while (true) {
      DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), def.c_str(), buf.data(),
                                         static_cast<DWORD>(buf.size()), path_.c_str());
      // When the value was cut, GetPrivateProfileStringA returns the buffer size minus one, so n +
      // 1 < size means it fit; the buffer grows 2048, 8192, 32768, 131072, 524288, 2097152 and
      // past 1 MiB the answer is returned as it is.
      if (n + 1 < buf.size() || buf.size() >= (1u << 20)) return std::string(buf.data(), n);
      buf.resize(buf.size() * 4);
    }
  }
  Status WriteString(const std::string& section, const std::string& key, const std::string& value) override {
    // WritePrivateProfileStringA creates the file and the section when they are missing.
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), path_.c_str()))
      return LastError("Cannot write settings file", path_);
    return Status::Ok();
  }

 private:
  std::string path_;
};

}  // namespace

// Each call makes a new file system; it keeps no state of its own.
std::unique_ptr<FileSystem> NewSystemFileSystem() { return std::make_unique<Win32FileSystem>(); }

Clock& SystemClock() {
  // One clock for the whole program.
  static Win32Clock clock;
  return clock;
}

std::unique_ptr<IniFile> OpenIniFile(const std::string& path) { return std::make_unique<Win32IniFile>(path); }

}  // namespace talvo
