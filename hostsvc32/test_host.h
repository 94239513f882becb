// A host for tests: builds the buffers of Function32 calls and keeps them alive, over fakes
// (files in memory) or over any ports a test brings.
#pragma once

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "common/filesystem.h"
#include "common/messagebox.h"
#include "hostsvc32/fakes.h"
#include "hostsvc32/function32.h"

namespace hostsvc32 {

class TestHost {
 public:
  explicit TestHost(Ports ports) : host_(ports) {}

  /// A buffer of `size` bytes: the kind byte, then the text and zero bytes.
  std::vector<unsigned char>& Buffer(unsigned char kind, const std::string& text, size_t size = 4200) {
    buffers_.emplace_back(size < text.size() + 2 ? text.size() + 2 : size, 0);
    auto& b = buffers_.back();
    b[0] = kind;
    std::memcpy(b.data() + 1, text.data(), text.size());
    return b;
  }
  void Name(const std::string& name) { host_.Call(Buffer(kStartCall, name).data()); }
  /// A text argument; returns its buffer so that answers can be read.
  std::vector<unsigned char>& Text(const std::string& text, size_t size = 4200) {
    auto& b = Buffer(kTextArgument, text, size);
    host_.Call(b.data());
    return b;
  }
  void Value(uint32_t v) {
    auto& b = Buffer(kValueArgument, std::string(4, '\0'));
    for (int i = 0; i < 4; ++i) b[1 + i] = static_cast<unsigned char>(v >> (8 * i));
    host_.Call(b.data());
  }
  int32_t Execute() {
    auto& b = Buffer(0, std::string(), 8);
    b[4] = 0x5A;
    host_.Call(b.data());
    return ResultWord(b);
  }
  /// Name, text arguments, execute.
  int32_t Run(const std::string& name, const std::vector<std::string>& args = {}) {
    Name(name);
    for (const auto& a : args) Text(a);
    return Execute();
  }
  static int32_t ResultWord(const std::vector<unsigned char>& b) {
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  /// The zero-terminated answer in an argument buffer (after its kind byte).
  static std::string Answer(const std::vector<unsigned char>& b) {
    return std::string(reinterpret_cast<const char*>(b.data() + 1));
  }
  Function32Host& host() { return host_; }

 private:
  Function32Host host_;
  std::list<std::vector<unsigned char>> buffers_;
};

/// Fakes over a file system in memory.
struct FakeWorld {
  talvo::MemoryFileSystem fs;
  FakePlatform platform{fs};
  FakeShell shell{fs};
  FakeDialogs dialogs;
  talvo::FakeMessageBox boxes;
  Ports ports{fs, platform, shell, dialogs, boxes};
};

}  // namespace hostsvc32
