// Sound files through the Windows API (ANSI paths, as the host pokes them).
#include <windows.h>

#include "common/win32/win32_util.h"
#include "sndserv/device_name.h"
#include "sndserv/ports.h"

namespace sndserv {

namespace {

Status LastError() { return Status::Error(talvo::SystemErrorText(GetLastError())); }

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o = {};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

class Win32File : public SoundFile {
 public:
  explicit Win32File(HANDLE h) : h_(h) {}
  HANDLE handle() const { return h_; }
  ~Win32File() override { CloseHandle(h_); }
  uint64_t Size() override {
    LARGE_INTEGER size;
    return GetFileSizeEx(h_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
  }
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    *got = 0;
    while (*got < n) {
      OVERLAPPED o = At(offset + *got);
      DWORD want = static_cast<DWORD>(n - *got > 1u << 20 ? 1u << 20 : n - *got);
      DWORD read = 0;
      if (!ReadFile(h_, static_cast<char*>(buf) + *got, want, &read, &o)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        return LastError();
      }
      if (read == 0) break;
      *got += read;
    }
    return Status::Ok();
  }
  Status WriteAt(uint64_t offset, const void* data, size_t n) override {
    size_t done = 0;
    while (done < n) {
      OVERLAPPED o = At(offset + done);
      DWORD want = static_cast<DWORD>(n - done > 1u << 20 ? 1u << 20 : n - done);
      DWORD written = 0;
      if (!WriteFile(h_, static_cast<const char*>(data) + done, want, &written, &o)) return LastError();
      done += written;
    }
    return Status::Ok();
  }

 private:
  HANDLE h_;
};

class Win32Files : public SoundFiles {
 public:
  bool Exists(const std::string& path) override {
    if (NamesDevice(path)) return false;
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
  }
  Status Remove(const std::string& path) override { return DeleteFileA(path.c_str()) ? Status::Ok() : LastError(); }
  Status OpenRead(const std::string& path, std::unique_ptr<SoundFile>* file) override {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *file = std::make_unique<Win32File>(h);
    return Status::Ok();
  }
  Status CreateTemp(const std::string& beside, std::string* temp_path, std::unique_ptr<SoundFile>* file) override {
    if (NamesDevice(beside)) return Status::Error("It is the name of a device, not of a file.");
    // Renamed while it is open: the handle shares deleting (which renaming needs).
    HANDLE h = INVALID_HANDLE_VALUE;
    Status s = NewName(Folder(beside), ".tmp", temp_path, [&](const std::string& path) {
      h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      return h != INVALID_HANDLE_VALUE;
    });
    if (!s.ok()) return s;
    if (GetFileType(h) != FILE_TYPE_DISK) {
      CloseHandle(h);
      DeleteFileA(temp_path->c_str());
      return Status::Error("It is not a file on a disk.");
    }
    *file = std::make_unique<Win32File>(h);
    return Status::Ok();
  }
  Status Replace(SoundFile& file, const std::string& from, const std::string& to) override {
    // A read-only file is not replaced. Windows refuses the rename onto it by itself; Wine, run
    // by the superuser, does not.
    const DWORD old_attributes = GetFileAttributesA(to.c_str());
    if (old_attributes != INVALID_FILE_ATTRIBUTES && (old_attributes & FILE_ATTRIBUTE_READONLY)) {
      return Status::Error(talvo::SystemErrorText(ERROR_ACCESS_DENIED));
    }
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
      const DWORD error = GetLastError();
      // The old file may be open in a program that lets others delete it, which a rename onto
      // it does not get past: as the system's ReplaceFile does, the old file is moved aside
      // first, and deleted once the new one is in its place (for good when that program
      // closes it; it reads the old sound until then).
      std::string aside;
      const DWORD attributes = GetFileAttributesA(to.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) ||
          !NewName(Folder(to), ".old", &aside, [&](const std::string& path) {
                            return MoveFileExA(to.c_str(), path.c_str(), 0) != 0;
                          }).ok()) {
        return Status::Error(talvo::SystemErrorText(error));
      }
      if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        const Status failed = LastError();
        MoveFileExA(aside.c_str(), to.c_str(), 0);
        return failed;
      }
      DeleteFileA(aside.c_str());
    }
    // `to` must now be the file we write.
    BY_HANDLE_FILE_INFORMATION ours = {}, there = {};
    HANDLE h = CreateFileA(to.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool same = false;
    if (h != INVALID_HANDLE_VALUE) {
      // Wine gives some handles of a volume the serial number 0.
      same = GetFileInformationByHandle(static_cast<Win32File&>(file).handle(), &ours) &&
             GetFileInformationByHandle(h, &there) && ours.nFileIndexHigh == there.nFileIndexHigh &&
             ours.nFileIndexLow == there.nFileIndexLow &&
             (ours.dwVolumeSerialNumber == there.dwVolumeSerialNumber || ours.dwVolumeSerialNumber == 0 ||
              there.dwVolumeSerialNumber == 0);
      CloseHandle(h);
    }
    if (!same) return Status::Error("The old file could not be replaced.");
    return Status::Ok();
  }

 private:
  // The folder part of a path, with its separator ("" for a bare name).
  static std::string Folder(const std::string& path) {
    const size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
  }
  // Tries "~sndXXXX" names with the extension in the folder until `make` succeeds with one
  // (it fails when the name is taken).
  template <typename Make>
  static Status NewName(const std::string& folder, const char* ext, std::string* path, Make make) {
    DWORD n = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int tries = 0; tries < 1000; ++tries, ++n) {
      char name[32];
      wsprintfA(name, "~snd%04X%s", static_cast<unsigned>(n & 0xFFFF), ext);
      *path = folder + name;
      if (make(*path)) return Status::Ok();
      const DWORD e = GetLastError();
      if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS) return Status::Error(talvo::SystemErrorText(e));
    }
    return Status::Error("No new file name is free in the folder.");
  }

 public:
  Status Create(const std::string& path, std::unique_ptr<SoundFile>* file) override {
    // Others may read the recording while it grows; its header is complete after every write.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return LastError();
    *file = std::make_unique<Win32File>(h);
    return Status::Ok();
  }
};

}  // namespace

std::unique_ptr<SoundFiles> NewSystemSoundFiles() { return std::make_unique<Win32Files>(); }

}  // namespace sndserv
