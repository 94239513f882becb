// Small models for the Word export tests, built as the host sends them.
#pragma once

#include <cstdint>
#include <string>

#include "common/bytes.h"
#include "common/messagebox.h"
#include "dodozed/core/main_form.h"
#include "dodozed/core/type_texts.h"

namespace talvo::word::testing {

/// A placeable metafile of w x h units at `inch` units per inch, holding only its end record.
inline std::string TestWmf(int w, int h, int inch) {
  std::string out;
  PutU32(&out, 0x9AC6CDD7u);
  PutU16(&out, 0);
  for (int v : {0, 0, w, h, inch}) PutU16(&out, static_cast<uint16_t>(v));
  PutU32(&out, 0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2)
    sum ^= static_cast<uint16_t>(static_cast<unsigned char>(out[i]) | (static_cast<unsigned char>(out[i + 1]) << 8));
  PutU16(&out, sum);
  for (int v : {1, 9, 0x0300}) PutU16(&out, static_cast<uint16_t>(v));
  PutU32(&out, 9 + 3);  // size in words
  PutU16(&out, 0);      // objects
  PutU32(&out, 3);      // largest record
  PutU16(&out, 0);
  PutU32(&out, 3);  // the end record
  PutU16(&out, 0);
  return out;
}

struct ModelFixture {
  ModelFixture() {
    dodozed::LoadTypeTexts();
    dodozed::SetTypeTextMessageBox(&box);
    data.ModelData.SetModelName("Orders");
    data.ModelData.SetModelPath("C:\\models\\orders");
    data.ModelData.SetPictureFolder("C:\\pics");
    data.DataDictionary.Prepare(100);
  }
  ~ModelFixture() { dodozed::SetTypeTextMessageBox(nullptr); }

  /// A diagram row whose name (and alternative name) are entered into the dictionary first.
  void Add(int32_t isn, uint8_t type, uint8_t sub, const std::string& name, uint8_t comp = 1,
           const std::string& alt = "") {
    dodozed::DiagramRecord r;
    r.ISN = isn;
    r.DiagramType = type;
    r.SubType = sub;
    r.CompFlag = comp;
    r.ParentISN = 1;
    r.NameISN = ++next_name_;
    data.DataDictionary.AddName({r.NameISN, name});
    if (!alt.empty()) {
      r.AltNameISN = ++next_name_;
      data.DataDictionary.AddName({r.AltNameISN, alt});
    }
    data.ModelData.AddDiagram(r);
  }

  FakeMessageBox box;
  dodozed::TDataModule1 data;
  int32_t next_name_ = 5000;
};

}  // namespace talvo::word::testing
