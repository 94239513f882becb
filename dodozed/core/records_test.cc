/*
 * Checks the record decoders and encoders together. Each Decode* must accept a zero-filled payload
 * of exactly its record size and refuse one byte less or an empty view. Encoding then decoding
 * must give back every field. Because most checks build their bytes with Encode*, they prove that
 * both sides agree on offsets; a few absolute offsets are also read straight from the encoded
 * string.
 */
#include "dodozed/core/records.h"

#include <gtest/gtest.h>

namespace dodozed {
namespace {

using talvo::ByteView;

TEST(RecordsTest, PayloadShorterThanItsRecordIsRefused) {
  // One byte short of each record: refused, and nothing is read past the end (ASan watches).
  struct Case {
    const char* what;
    size_t size;
    // Each decoder is wrapped in a lambda without captures so that the table can hold plain
    // function pointers; the record the lambda fills is thrown away, since only the accept or
    // refuse result matters here.
    bool (*decode)(ByteView);
  };
  const Case cases[] = {
      {"header", kModelHeaderRecordSize, [](ByteView v) { ModelHeaderRecord r; return DecodeModelHeader(v, &r); }},
      {"diagram", kDiagramRecordSize, [](ByteView v) { DiagramRecord r; return DecodeDiagramRecord(v, &r); }},
      {"name", kNameRecordSize, [](ByteView v) { NameRecord r; return DecodeNameRecord(v, &r); }},
      {"defref", kDefRefRecordSize, [](ByteView v) { DefRefRecord r; return DecodeDefRefRecord(v, &r); }},
      {"names header", kNamesHeaderSize, [](ByteView v) { int32_t n; return DecodeNamesHeader(v, &n); }},
      {"pb obj", kPbObjectRecordSize, [](ByteView v) { uint16_t n; return DecodePbObject(v, &n); }},
  };
  for (const Case& c : cases) {
    // An all-zero payload of the exact size must decode, so the size check is the only thing that
    // may refuse a payload. The shorter payload is copied into its own vector rather than viewed
    // inside `exact`, so that a read of the missing byte falls outside its buffer.
    std::vector<unsigned char> exact(c.size, 0);
    std::vector<unsigned char> shorter(exact.begin(), exact.end() - 1);
    EXPECT_TRUE(c.decode(ByteView(exact.data(), exact.size()))) << c.what;
    EXPECT_FALSE(c.decode(ByteView(shorter.data(), shorter.size()))) << c.what;
    // A null, zero-length view is the shortest possible payload; every record size is above zero,
    // so it must be refused as well.
    EXPECT_FALSE(c.decode(ByteView(nullptr, 0))) << c.what;
  }
}

TEST(RecordsTest, DiagramRecordFieldsSitAtTheirOffsets) {
  DiagramRecord in;
  in.RecordKind = 500;
  in.NameISN = -7;
  in.AltNameISN = 2;
  in.ISN = 100123;
  in.DiagramType = 22;
  in.SubType = 5;
  in.CompFlag = 200;
  in.StatusFlag = 255;
  in.ParentNameISN = 3;
  in.ParentISN = 100001;
  in.ParentType = 14;
  in.ParentSubType = 1;
  in.SpecStatus = 9;
  in.DesignStatus = 10;
  in.TitleISN = 11;
  in.OwnerISN = 12;
  in.ManagerISN = 13;
  in.Title = "Order handling";
  std::string bytes = EncodeDiagramRecord(in);
  ASSERT_EQ(bytes.size(), kDiagramRecordSize);
  // With RecordKind at offset 4, NameISN, AltNameISN and ISN fill bytes 8 to 19, which puts
  // DiagramType at byte 20. The title starts at 68.
  EXPECT_EQ(static_cast<unsigned char>(bytes[20]), 22);
  EXPECT_EQ(bytes.substr(68, 5), "Order");
  DiagramRecord out;
  ASSERT_TRUE(DecodeDiagramRecord(ByteView(bytes.data(), bytes.size()), &out));
  // NameISN of -7 and the byte values 200 and 255 check that each field is read with its own
  // signedness and width, with no sign extension into the neighbouring fields.
  EXPECT_EQ(out.RecordKind, 500);
  EXPECT_EQ(out.NameISN, -7);
  EXPECT_EQ(out.ISN, 100123);
  EXPECT_EQ(out.CompFlag, 200);
  EXPECT_EQ(out.StatusFlag, 255);
  EXPECT_EQ(out.ParentISN, 100001);
  EXPECT_EQ(out.ParentType, 14);
  EXPECT_EQ(out.DesignStatus, 10);
  EXPECT_EQ(out.TitleISN, 11);
  EXPECT_EQ(out.OwnerISN, 12);
  EXPECT_EQ(out.ManagerISN, 13);
  EXPECT_EQ(out.Title, "Order handling");
}

TEST(RecordsTest, FullTextFieldsWithoutZeroByteKeepEveryCharacter) {
  DiagramRecord d;
  // 81 characters fill the title field from 68 to 148 with no room for a zero byte, so the decoder
  // has to stop at the field width. Byte 149 is the first byte after the field.
  d.Title = std::string(81, 'T');
  std::string bytes = EncodeDiagramRecord(d);
  bytes[149] = 'X';  // padding after the field must not leak into the title
  DiagramRecord out;
  ASSERT_TRUE(DecodeDiagramRecord(ByteView(bytes.data(), bytes.size()), &out));
  EXPECT_EQ(out.Title, std::string(81, 'T'));

  NameRecord n;
  // The name field runs from 4 to 68 (65 bytes), so byte 69 is the first byte past it, and the X
  // written there must not show up in the name.
  n.Name = std::string(65, 'N');
  std::string nb = EncodeNameRecord(n);
  nb[69] = 'X';
  NameRecord nout;
  ASSERT_TRUE(DecodeNameRecord(ByteView(nb.data(), nb.size()), &nout));
  EXPECT_EQ(nout.Name, std::string(65, 'N'));
}

TEST(RecordsTest, TextLineEndsAtZeroByteOrAtPayloadEnd) {
  std::string with_zero("Line one\0garbage", 16);
  EXPECT_EQ(DecodeTextLine(ByteView(with_zero.data(), with_zero.size())), "Line one");
  std::string without = "no zero byte";
  EXPECT_EQ(DecodeTextLine(ByteView(without.data(), without.size())), "no zero byte");
  EXPECT_EQ(DecodeTextLine(ByteView(nullptr, 0)), "");
}

TEST(RecordsTest, DefRefAndHeaderRoundTrip) {
  DefRefRecord in;
  in.diagr_isn = 100200;
  // 65535 is the largest 16-bit value, so a field read as a signed or narrower type would come
  // back different.
  in.group = 65535;
  in.symbol_id = 4;
  in.def_or_ref = 1;
  in.defref_class = 16;
  in.parent_id = 5;
  in.def_id = 6;
  for (int i = 0; i < 10; ++i) in.attrs[i] = -i;
  std::string b = EncodeDefRefRecord(in);
  DefRefRecord out;
  ASSERT_TRUE(DecodeDefRefRecord(ByteView(b.data(), b.size()), &out));
  EXPECT_EQ(out.diagr_isn, 100200);
  EXPECT_EQ(out.group, 65535);
  EXPECT_EQ(out.defref_class, 16);
  EXPECT_EQ(out.def_id, 6);
  EXPECT_EQ(out.attrs[9], -9);

  // Each of the four text fields gets a distinct value, so a swapped offset would show up as a
  // mismatch.
  ModelHeaderRecord h{"C:\\models\\sales", "Sales", "C:\\models\\sales\\HTML", "C:\\pics"};
  std::string hb = EncodeModelHeader(h);
  ModelHeaderRecord hout;
  ASSERT_TRUE(DecodeModelHeader(ByteView(hb.data(), hb.size()), &hout));
  EXPECT_EQ(hout.model_path, h.model_path);
  EXPECT_EQ(hout.model_name, "Sales");
  EXPECT_EQ(hout.html_folder, h.html_folder);
  EXPECT_EQ(hout.picture_folder, "C:\\pics");

  std::string pb = EncodePbObject(4660);
  uint16_t v = 0;
  ASSERT_TRUE(DecodePbObject(ByteView(pb.data(), pb.size()), &v));
  EXPECT_EQ(v, 4660);
}

}  // namespace
}  // namespace dodozed
