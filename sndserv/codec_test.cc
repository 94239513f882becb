// What stands between a file from outside and the system's codecs: the check of each block's
// header, the feeding of whole blocks, the conversion of linear samples, device names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "common/bytes.h"
#include "sndserv/block_stream.h"
#include "sndserv/codec_check.h"
#include "sndserv/device_name.h"
#include "sndserv/linear_pcm.h"
#include "sndserv/tools/wave_craft.h"

namespace sndserv {
namespace {

// Decodes a block from a buffer of exactly its size, so that a read past it is caught.
bool DecodeExact(const WaveFormat& f, const std::string& data, size_t block, std::vector<int16_t>* out) {
  // The copy holds exactly block `block`, bytes block * block_align up to the next block.
  std::vector<uint8_t> copy(data.begin() + static_cast<std::ptrdiff_t>(block * f.block_align),
                            data.begin() + static_cast<std::ptrdiff_t>((block + 1) * f.block_align));
  return DecodeAdpcmBlock(f, copy.data(), out);
}

TEST(DamagedBlocks, BecomeSilenceAndTheOthersStayAsTheyAre) {
  for (const WaveFormat& f : {MsAdpcmFormat(22050, 1, 512), MsAdpcmFormat(44100, 2, 1024),
                              ImaAdpcmFormat(22050, 1, 512), ImaAdpcmFormat(11025, 2, 512)}) {
    SCOPED_TRACE(Describe(f));
    ASSERT_TRUE(CheckFormatFields(f).ok());
    const std::string good = AdpcmBlocks(f, 6);
    std::string data = good;
    // The last channel's header byte: its predictor for MS ADPCM, or its step number at 4 * (ch -
    // 1) + 2 for IMA ADPCM.
    const size_t header_byte = f.tag == kFormatMsAdpcm ? f.channels - 1 : 4 * (f.channels - 1) + 2;
    // 7 and 89 are one past the largest predictor (6) and step number (88).
    data[1 * f.block_align + header_byte] = static_cast<char>(f.tag == kFormatMsAdpcm ? 7 : 89);
    data[4 * f.block_align] = static_cast<char>(255);
    // For IMA ADPCM byte 0 is part of the first sample, so the step byte is damaged as well.
    if (f.tag == kFormatImaAdpcm) data[4 * f.block_align + 2] = static_cast<char>(255);
    std::vector<int16_t> samples;
    // A damaged header makes the decoder refuse the block.
    EXPECT_FALSE(DecodeExact(f, data, 1, &samples));

    // Blocks 1 and 4 are replaced.
    EXPECT_EQ(SilenceDamagedBlocks(f, reinterpret_cast<uint8_t*>(data.data()), data.size()), 2u);
    for (size_t b = 0; b < 6; ++b) {
      ASSERT_TRUE(DecodeExact(f, data, b, &samples)) << b;
      EXPECT_EQ(samples.size(), f.SamplesPerBlock() * f.channels);
      const bool silenced = b == 1 || b == 4;
      EXPECT_EQ(data.compare(b * f.block_align, f.block_align, good, b * f.block_align, f.block_align) == 0,
                !silenced)
          << b;
      if (silenced) {
        // A replaced block decodes to all zeros.
        EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), static_cast<long>(samples.size())) << b;
      }
    }
    // After the first pass no header is out of range, so a second pass replaces nothing.
    EXPECT_EQ(SilenceDamagedBlocks(f, reinterpret_cast<uint8_t*>(data.data()), data.size()), 0u);
  }
}

// A codec as strict as the system's: no empty source, whole units only.
class StrictCodec : public StreamCodec {
 public:
  explicit StrictCodec(size_t unit, size_t out_per_unit) : unit_(unit), out_per_unit_(out_per_unit) {}
  Status Run(const uint8_t*, size_t n, bool, std::string* out, size_t* used) override {
    calls.push_back(n);
    // Records every size it is given, and refuses an empty source or one that is not whole units.
    if (n == 0 || n % unit_ != 0) return Status::Error("source smaller than block align");
    out->append(n / unit_ * out_per_unit_, 'b');
    *used = n;
    return Status::Ok();
  }
  std::vector<size_t> calls;

 private:
  size_t unit_, out_per_unit_;
};

TEST(BlockStream, GivesTheCodecWholeBlocksAndNeverAnEmptySource) {
  const WaveFormat pcm = PcmFormat(11025), gsm = DefaultRecordingFormat();
  const struct {
    const char* what;
    WaveFormat from, to;
    std::vector<size_t> pieces;
    // Encoding counts units of 640 rounded up: 641 bytes give one block in the stream and one
    // padded at the end, 2; 100000 bytes give ceil(100000 / 640) = 157. Decoding counts whole
    // 65-byte blocks: 140 bytes give 2, with 10 dropped; 64 bytes give 0 and no codec call.
    size_t blocks_out;  // 65 bytes each (GSM) or 640 (PCM)
  } cases[] = {
      // Encoding 640-byte units of PCM into GSM blocks: the rest is padded to a last block.
      {"nothing recorded", pcm, gsm, {}, 0},
      {"exact blocks", pcm, gsm, {640, 1280}, 3},
      {"a partial last block", pcm, gsm, {641}, 2},
      {"tiny pieces", pcm, gsm, {1, 1, 1}, 1},
      {"more than a piece at the end", pcm, gsm, {100000}, 157},
      // Decoding GSM blocks: a partial block at the end cannot be decoded and is dropped.
      {"whole blocks", gsm, pcm, {65 * 3}, 3},
      {"a partial block", gsm, pcm, {65 * 2 + 10}, 2},
      {"less than a block", gsm, pcm, {64}, 0},
  };
  for (const auto& c : cases) {
    const bool encode = c.from.is_pcm();
    // Encoding takes 640-byte units to 65 bytes, decoding the reverse.
    auto codec = std::make_unique<StrictCodec>(encode ? 640 : 65, encode ? 65 : 640);
    StrictCodec* seen = codec.get();
    BlockStream stream(std::move(codec), c.from, c.to);
    std::string out;
    for (size_t n : c.pieces) {
      const std::string piece(n, '\x11');
      ASSERT_TRUE(stream.Convert(reinterpret_cast<const uint8_t*>(piece.data()), n, false, &out).ok()) << c.what;
    }
    // Only the closing call carries the end flag and no new data.
    ASSERT_TRUE(stream.Convert(nullptr, 0, true, &out).ok()) << c.what;
    EXPECT_EQ(out.size(), c.blocks_out * (encode ? 65 : 640)) << c.what;
    // No call ever exceeds 32 KiB.
    for (size_t n : seen->calls) EXPECT_LE(n, 32u * 1024) << c.what;
  }
}

TEST(LinearToPcm16, RoundsEverySampleTo16Bits) {
  auto i24 = [](int32_t v) {
    std::string s;
    // Writes the 24-bit value low byte first.
    for (int b = 0; b < 3; ++b) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF));
    return s;
  };
  auto f32 = [](float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    std::string s;
    talvo::PutU32(&s, u);
    return s;
  };
  auto i32 = [](int32_t v) {
    std::string s;
    talvo::PutU32(&s, static_cast<uint32_t>(v));
    return s;
  };
  const WaveFormat pcm24 = ExtensibleFormat(kFormatPcm, 44100, 1, 24), pcm32 = PcmFormat(8000, 1, 32);
  const WaveFormat float32 = ExtensibleFormat(kFormatIeeeFloat, 48000, 1, 32);
  const struct {
    WaveFormat f;
    std::string in;
    int16_t want;
  } cases[] = {
      {pcm24, i24(0x7FFFFF), 32767},  {pcm24, i24(-0x800000), -32768}, {pcm24, i24(0x80), 1},
      {pcm24, i24(-0x81), -1},        {pcm24, i24(0x12345), 0x123},    {pcm32, i32(INT32_MIN), -32768},
      {pcm32, i32(INT32_MAX), 32767}, {float32, f32(1.0f), 32767},     {float32, f32(-1.0f), -32767},
      {float32, f32(0.5f), 16384},    {float32, f32(7.0f), 32767},     {float32, f32(-1e30f), -32767},
      {float32, f32(std::numeric_limits<float>::quiet_NaN()), 0},
  };
  for (const auto& c : cases) {
    LinearToPcm16 conv(c.f);
    // Every source is expected to come out as mono 16-bit PCM at its own rate.
    EXPECT_EQ(conv.Target(), PcmFormat(c.f.samples_per_sec, 1, 16));
    std::string out;
    // In two pieces that split the sample.
    ASSERT_TRUE(conv.Convert(reinterpret_cast<const uint8_t*>(c.in.data()), 1, false, &out).ok());
    ASSERT_TRUE(conv.Convert(reinterpret_cast<const uint8_t*>(c.in.data() + 1), c.in.size() - 1, true, &out).ok());
    // Exactly one 16-bit sample comes out.
    ASSERT_EQ(out.size(), 2u) << Describe(c.f);
    EXPECT_EQ(talvo::ByteView(out.data(), 2).I16(0), c.want) << Describe(c.f) << " " << c.in.size();
  }
}

TEST(DeviceNames, AreNoFiles) {
  // Reserved names count with any case, extension or trailing spaces, in any directory, but not
  // inside a directory part, and not COM0, COM10 or longer names.
  const std::pair<const char*, bool> cases[] = {
      {"NUL", true},           {"nul", true},          {"CON", true},          {"COM1", true},
      {"c:\\v\\lpt9.wav", true}, {"Z:\\x\\Aux .txt", true}, {"conout$", true},   {"\\\\.\\pipe\\x", true},
      {"COM0", false},         {"COM10", false},       {"null.wav", false},    {"c:\\con\\memo.wav", false},
      {"memo.wav", false},     {"", false},            {"NULL", false},        {"CONSOLE.wav", false},
      // A colon after the name still names the device.
      {"COM1:", true},         {"NUL:", true},         {"nul.wav:", true},     {"c:\\v\\LPT1:x", true},
      {"C:NUL", true},         {"c:", false},          {"c:\\v\\memo.wav:x", false}, {"c:\\nul:\\a.wav", false},
  };
  // Each path must be judged exactly as its case says.
  for (const auto& [path, device] : cases) EXPECT_EQ(NamesDevice(path), device) << path;
}

}  // namespace
}  // namespace sndserv
