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
    const size_t slash = beside.find_last_of("\\/:");
    const std::string folder = slash == std::string::npos ? "" : beside.substr(0, slash + 1);
    // Renamed while it is open: the handle shares deleting (which renaming needs).
    DWORD n = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (int tries = 0; tries < 1000; ++tries, ++n) {
      char name[32];
      wsprintfA(name, "~snd%04X.tmp", static_cast<unsigned>(n & 0xFFFF));
      const std::string path = folder + name;
      HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
        return Status::Error(talvo::SystemErrorText(e));
      }
      if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return Status::Error("It is not a file on a disk.");
      }
      *temp_path = path;
      *file = std::make_unique<Win32File>(h);
      return Status::Ok();
    }
    return Status::Error("No new file name is free in the folder.");
  }
  Status Replace(SoundFile& file, const std::string& from, const std::string& to) override {
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return LastError();
    // A file that another program holds may stay where it was although the call succeeded
    // (its deletion only pending): `to` must now be the file we write.
    BY_HANDLE_FILE_INFORMATION ours = {}, there = {};
    HANDLE h = CreateFileA(to.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool same = false;
    if (h != INVALID_HANDLE_VALUE) {
      same = GetFileInformationByHandle(static_cast<Win32File&>(file).handle(), &ours) &&
             GetFileInformationByHandle(h, &there) && ours.dwVolumeSerialNumber == there.dwVolumeSerialNumber &&
             ours.nFileIndexHigh == there.nFileIndexHigh && ours.nFileIndexLow == there.nFileIndexLow;
      CloseHandle(h);
    }
    if (!same) return Status::Error("The old file could not be replaced.");
    return Status::Ok();
  }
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
