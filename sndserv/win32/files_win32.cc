// Sound files through the Windows API (ANSI paths, as the host pokes them).
#include <windows.h>

#include "common/win32/win32_util.h"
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
