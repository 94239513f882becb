// libFuzzer target: any stream of messages the host might send. Each payload is copied into a
// buffer of exactly its size, so a read past cbData is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/bytes.h"
#include "common/filesystem.h"
#include "common/messagebox.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/type_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool loaded = [] {
    dodozed::LoadTypeTexts();
    return true;
  }();
  (void)loaded;
  talvo::FakeMessageBox box;
  dodozed::SetTypeTextMessageBox(&box);
  dodozed::TDataModule1 model;
  dodozed::MainForm form(model, box);
  talvo::ByteView v(data, size);
  size_t pos = 0;
  while (pos + 6 <= size) {
    // A small code space so that the real codes come up often; sizes up to what is left.
    uint32_t code = v.U8(pos) % 20;
    size_t n = v.U32(pos + 1) & 0x1FFF;
    pos += 5;
    if (n > size - pos) n = size - pos;
    std::vector<uint8_t> payload(data + pos, data + pos + n);
    form.CopyData(code, payload.empty() ? nullptr : payload.data(), payload.size());
    pos += n;
  }
  talvo::MemoryFileSystem fs;
  fs.MakeDir("c:");
  form.DumpDict(fs);
  form.Save(fs);
  form.DdictCsv(fs);
  form.ShowData();
  dodozed::SetTypeTextMessageBox(nullptr);
  return 0;
}
