// The platform port on Windows.
#include <windows.h>

#include <new>
#include <vector>

#include "common/text.h"
#include "common/win32/win32_util.h"
#include "hostsvc32/platform.h"

namespace hostsvc32 {
namespace {

// The system's copy of a file's bytes (its time and attributes come along).
CopyOutcome SystemCopy(const std::string& from, const std::string& to) {
  // CopyFileA with FALSE overwrites an existing target. The error code is saved at once because
  // the CreateFileA probe below would replace the thread's last-error value.
  if (CopyFileA(from.c_str(), to.c_str(), FALSE)) return CopyOutcome::kOk;
  DWORD error = GetLastError();
  // A source that cannot be opened for reading (one that another program is writing) has a
  // message of its own.
  HANDLE h = CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  // The probe runs only after a failed copy, and it opens with read sharing alone, so a source
  // that another handle holds for writing fails here and yields kCannotOpen whatever the copy's
  // own error was.
  if (h == INVALID_HANDLE_VALUE) return CopyOutcome::kCannotOpen;
  CloseHandle(h);
  // Only disk-full and out-of-memory codes get their own outcome; every other copy error, such as
  // access denied on the target, becomes kCannotCreate.
  switch (error) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return CopyOutcome::kShortWrite;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return CopyOutcome::kNoMemory;
    default:
      return CopyOutcome::kCannotCreate;
  }
}

// Stateless Platform over the ANSI Win32 calls: the methods that open handles close them before
// returning, so the calls can come in any order.
class Win32Platform : public Platform {
 public:
  std::string ProgramPath() override { return talvo::ModuleFileName(nullptr); }
  std::string LongEntryName(const std::string& path) override {
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(path.c_str(), &fd);
    // An empty string means no entry was found. The name is the entry's own name as stored,
    // without the folder part of the path.
    if (h == INVALID_HANDLE_VALUE) return std::string();
    FindClose(h);
    return fd.cFileName;
  }
  std::string TempFolder() override {
    char buf[MAX_PATH + 1];
    DWORD n = GetTempPathA(sizeof buf, buf);
    // GetTempPathA returns the length without the terminator on success, or the size it needs when
    // the buffer is too short, so n < sizeof buf tells the two apart; both failure and a too-long
    // path give an empty string.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
  }
  bool ShortPathName(const std::string& path, std::string* short_path) override {
    char buf[MAX_PATH];
    DWORD n = GetShortPathNameA(path.c_str(), buf, sizeof buf);
    // A return of sizeof buf or more is the size needed, not a length. GetShortPathNameA also
    // fails with 0 when the path does not exist.
    if (n == 0 || n >= sizeof buf) return false;
    short_path->assign(buf, n);
    return true;
  }
  std::string CurrentFolder() override {
    char buf[512];
    DWORD n = GetCurrentDirectoryA(sizeof buf, buf);
    // As in TempFolder: a current folder of 512 characters or more comes back empty.
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string();
  }
  bool SetCurrentFolder(const std::string& path) override { return SetCurrentDirectoryA(path.c_str()) != 0; }
  bool SetAttributes(const std::string& path, uint32_t attributes) override {
    return SetFileAttributesA(path.c_str(), attributes) != 0;
  }
  bool MoveEntry(const std::string& from, const std::string& to, bool replace) override {
    // MOVEFILE_COPY_ALLOWED lets a move to another volume fall back to copy and delete. Without
    // replace, an existing target makes the call fail.
    DWORD flags = MOVEFILE_COPY_ALLOWED | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    return MoveFileExA(from.c_str(), to.c_str(), flags) != 0;
  }
  CopyOutcome CopyFileData(const std::string& from, const std::string& to) override {
    CopyOutcome r = SystemCopy(from, to);
    if (r != CopyOutcome::kOk) return r;
    // The system's copy takes the source's attributes along; the copy is a plain file, as one
    // that is written anew (read-only would also keep its time from being set).
    return SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_ARCHIVE) ? CopyOutcome::kOk : CopyOutcome::kCannotCreate;
  }
  // Rounds the copy's last-write time down to the DOS two-second grid in local time, for example a
  // source at 10:20:31.7 gives a copy stamped 10:20:30.
  CopyOutcome CopyFileStamped(const std::string& from, const std::string& to) override {
    CopyOutcome r = SystemCopy(from, to);
    if (r != CopyOutcome::kOk) return r;
    // The system's copy carries the source's last-write time and attributes: one open of the
    // copy turns the time into its DOS form and the attributes into a plain file's. Attributes
    // can be written on a read-only file.
    HANDLE h = CreateFileA(to.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return CopyOutcome::kCannotStamp;
    FILE_BASIC_INFO info = {};
    FILETIME written = {}, local = {};
    WORD date = 0, time = 0;
    bool ok = GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) != 0;
    if (ok) {
      // FILE_BASIC_INFO holds the time as one 64-bit count; FILETIME wants it as two 32-bit
      // halves.
      written.dwLowDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart);
      written.dwHighDateTime = static_cast<DWORD>(info.LastWriteTime.QuadPart >> 32);
      // The chain converts UTC to local, then local to DOS, then DOS back to local, then local
      // back to UTC. Any failed step leaves ok false, and the result is kCannotStamp.
      ok = FileTimeToLocalFileTime(&written, &local) && FileTimeToDosDateTime(&local, &date, &time) &&
           DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &written);
    }
    if (ok) {
      FILE_BASIC_INFO set = {};  // times of 0 stay as they are
      set.LastWriteTime.QuadPart = (static_cast<LONGLONG>(written.dwHighDateTime) << 32) | written.dwLowDateTime;
      // A FileAttributes value of 0 would leave the attributes unchanged. ARCHIVE is a nonzero
      // value that replaces all of them, read-only included.
      set.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
      ok = SetFileInformationByHandle(h, FileBasicInfo, &set, sizeof set) != 0;
    }
    CloseHandle(h);
    return ok ? CopyOutcome::kOk : CopyOutcome::kCannotStamp;
  }
  WriteOutcome WriteWhole(const std::string& path, const std::string& data) override {
    // CREATE_ALWAYS truncates an existing file, and the zero share mode keeps other openers out
    // while writing.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return WriteOutcome::kCannotCreate;
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
      DWORD put = 0;
      // Writes at most 1 << 24 = 16777216 bytes per call so the count fits a DWORD; a 40 MiB
      // string goes out as 16, 16 and 8 MiB. Empty data leaves an empty file and gives kOk.
      DWORD chunk = static_cast<DWORD>(data.size() - done > (1u << 24) ? (1u << 24) : data.size() - done);
      // A write that reports 0 bytes ends the loop, so it cannot spin forever. A failure leaves
      // the partly written file in place.
      if (!WriteFile(h, data.data() + done, chunk, &put, nullptr) || put == 0) {
        ok = false;
        break;
      }
      done += put;
    }
    CloseHandle(h);
    return ok ? WriteOutcome::kOk : WriteOutcome::kShortWrite;
  }
  bool CanOpenForRead(const std::string& path) override {
    // With read sharing only, the open fails while another handle has write access to the file.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    return true;
  }
  bool GetDosTime(const std::string& path, uint32_t* dos_time) override {
    WIN32_FILE_ATTRIBUTE_DATA a;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a)) return false;
    FILETIME local;
    WORD date = 0, time = 0;
    if (!FileTimeToLocalFileTime(&a.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
      return false;
    }
    *dos_time = (static_cast<uint32_t>(date) << 16) | time;
    return true;
  }
  bool SetDosTime(const std::string& path, uint32_t dos_time) override {
    FILETIME local, utc;
    if (!DosDateTimeToFileTime(static_cast<WORD>(dos_time >> 16), static_cast<WORD>(dos_time & 0xFFFF), &local) ||
        !LocalFileTimeToFileTime(&local, &utc)) {
      return false;
    }
    // Takes the packed value from GetDosTime apart again. The open has no sharing, so it fails
    // while anyone else holds the file. Only the last-write time is set; the creation and access
    // times are passed as null.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = SetFileTime(h, nullptr, nullptr, &utc) != 0;
    CloseHandle(h);
    return ok;
  }
  bool AppendShared(const std::string& path, const std::string& text) override {
    // OPEN_ALWAYS creates a missing file, and FILE_APPEND_DATA puts every write at the end. Read
    // and write sharing lets other appenders work on the same file.
    HANDLE h = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD put = 0;
    // A short write counts as failure.
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) && put == text.size();
    CloseHandle(h);
    return ok;
  }
  bool UserName(std::string* name) override {
    char buf[52];
    DWORD n = sizeof buf;
    // GetUserNameA fails when the name and its terminator do not fit in the 52 bytes.
    if (!GetUserNameA(buf, &n)) return false;
    *name = talvo::FieldText(reinterpret_cast<const unsigned char*>(buf), sizeof buf);
    return true;
  }
  std::string ShortNameCreationSetting() override {
    DWORD version = GetVersion();
    // A clear high bit of GetVersion marks the NT family, and the low byte of the low word is the
    // major version. Older systems get an empty string.
    bool nt = (version & 0x80000000u) == 0;
    if (!nt || LOBYTE(LOWORD(version)) < 5) return std::string();
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\FileSystem", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
      return std::string();
    }
    DWORD type = 0, value = 0, size = sizeof value;
    LONG r = RegQueryValueExA(key, "NtfsDisable8dot3NameCreation", nullptr, &type, reinterpret_cast<BYTE*>(&value),
                              &size);
    RegCloseKey(key);
    // A missing value, or one that is not a 4-byte REG_DWORD, gives an empty string; otherwise the
    // number comes back as decimal text.
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::string();
    return std::to_string(value);
  }
  std::unique_ptr<talvo::IniFile> OpenIni(const std::string& path) override { return talvo::OpenIniFile(path); }
  talvo::PathSystem& Paths() override { return talvo::SystemPaths(); }
};

}  // namespace

// Each call returns a new instance that the caller owns.
std::unique_ptr<Platform> NewSystemPlatform() { return std::make_unique<Win32Platform>(); }

}  // namespace hostsvc32
