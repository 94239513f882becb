// Function32: the host's one entry. It builds a pending call from a sequence of buffers (a
// name, up to five arguments) and executes it on the next buffer, answering in the host's
// buffers.
#pragma once

#include <cstdint>

#include "hostsvc32/pending_call.h"
#include "hostsvc32/ports.h"

namespace hostsvc32 {

// Answer buffer sizes the host provides.
constexpr size_t kDialogAnswerSize = 256;
constexpr size_t kFileNameAnswerSize = 260;
constexpr size_t kRepositoryAnswerSize = 512;
constexpr size_t kModuleFolderAnswerSize = 1025;

class Function32Host {
 public:
  explicit Function32Host(Ports ports) : p_(ports) {}

  /// One call of the host: the first byte is the call kind (1 name, 2 text, 3 four-byte
  /// value, anything else execute).
  void Call(unsigned char* buffer);

  const PendingCall& pending() const { return call_; }

 private:
  void Execute();
  void Run(const std::string& name);
  void Box(const char* caption, const std::string& text);

  Ports p_;
  PendingCall call_;
};

}  // namespace hostsvc32
