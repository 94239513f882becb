/*
 * Tests WaveWriter and ReadWaveHeader on in-memory files. Files from the writer are read back, and
 * a small hand-built PCM file is damaged field by field and cut at every length. The wave_craft
 * files are checked for acceptance and duration. CountingFile counts ReadAt calls to show that
 * chunk headers are read through a window.
 */
#include "sndserv/wave_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "common/bytes.h"
#include "sndserv/codec_check.h"
#include "sndserv/fakes.h"
#include "sndserv/tools/wave_craft.h"

namespace sndserv {
namespace {

// With finish false, the file is left as a recording stopped before Finish would leave it.
std::string Write(const WaveFormat& f, const std::vector<std::string>& pieces, bool finish = true) {
  MemorySoundFiles files;
  std::unique_ptr<SoundFile> file;
  EXPECT_TRUE(files.Create("a.wav", &file).ok());
  WaveWriter w;
  EXPECT_TRUE(w.Begin(file.get(), f).ok());
  for (const auto& p : pieces) EXPECT_TRUE(w.Append(p.data(), p.size()).ok());
  if (finish) {
    EXPECT_TRUE(w.Finish().ok());
  }
  return files.Contents("a.wav");
}

// Serves the bytes under a fixed name and returns the reader's status.
Status Read(const std::string& bytes, WaveInfo* info) {
  MemorySoundFiles files;
  files.files["x.wav"] = std::make_shared<std::string>(bytes);
  std::unique_ptr<SoundFile> file;
  EXPECT_TRUE(files.OpenRead("x.wav", &file).ok());
  return ReadWaveHeader(*file, info);
}

uint32_t U32At(const std::string& s, size_t off) { return talvo::ByteView(s.data(), s.size()).U32(off); }

TEST(WaveWriter, GsmFileHasFormatFactDataAndPad) {
  const std::string blocks(3 * 65, 'g');
  const std::string file = Write(DefaultRecordingFormat(), {blocks});
  // RIFF(12) + fmt chunk 8+20 + fact 8+4 + data 8 + 195 data + 1 pad.
  ASSERT_EQ(file.size(), 12u + 28 + 12 + 8 + 195 + 1);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(U32At(file, 4), file.size() - 8);
  EXPECT_EQ(file.substr(12, 4), "fmt ");
  // 20 is the 18 bytes of fields and cbSize plus 2 extra bytes holding 320 samples per block.
  EXPECT_EQ(U32At(file, 16), 20u);
  EXPECT_EQ(file.substr(20, 20), DefaultRecordingFormat().Serialize());
  EXPECT_EQ(file.substr(40, 4), "fact");
  EXPECT_EQ(U32At(file, 48), 3u * 320);
  EXPECT_EQ(file.substr(52, 4), "data");
  EXPECT_EQ(U32At(file, 56), 195u);
  EXPECT_EQ(file.substr(60, 195), blocks);

  WaveInfo info;
  ASSERT_TRUE(Read(file, &info).ok());
  EXPECT_EQ(info.format, DefaultRecordingFormat());
  EXPECT_EQ(info.data_offset, 60u);
  EXPECT_EQ(info.data_size, 195u);
  EXPECT_EQ(info.fact_samples, 960u);
  // 960 samples at 11025 Hz make 87 ms after truncation.
  EXPECT_EQ(info.DurationMs(), 960u * 1000 / 11025);
}

TEST(WaveWriter, PcmFileUsesThePlainFormatChunk) {
  const std::string file = Write(FallbackRecordingFormat(), {std::string(100, 'a'), std::string(44, 'b')});
  // A 44-byte header, because PCM has no fact chunk and its fmt body is 16 bytes without cbSize.
  ASSERT_EQ(file.size(), 44u + 144);
  EXPECT_EQ(U32At(file, 16), 16u);
  EXPECT_EQ(file.substr(36, 4), "data");
  EXPECT_EQ(U32At(file, 40), 144u);
  WaveInfo info;
  ASSERT_TRUE(Read(file, &info).ok());
  EXPECT_EQ(info.format, FallbackRecordingFormat());
  EXPECT_EQ(info.data_size, 144u);
}

TEST(WaveWriter, FileIsCompleteAfterEveryAppend) {
  // A recording that ends without Finish (the program killed) still reads back whole.
  std::vector<std::string> pieces;
  for (int i = 1; i <= 4; ++i) {
    pieces.push_back(std::string(65, static_cast<char>('0' + i)));
    WaveInfo info;
    // Every round rewrites the file without Finish, so the sizes must already count each piece.
    ASSERT_TRUE(Read(Write(DefaultRecordingFormat(), pieces, false), &info).ok()) << i;
    EXPECT_EQ(info.data_size, 65u * i);
    EXPECT_EQ(info.fact_samples, 320u * i);
  }
}

// A valid file to damage: PCM 8000 Hz with a list chunk before the data.
std::string Sample() {
  // The finished layout: RIFF header 0-11, fmt header 12-19, fields 20-35 (tag 20, channels 22,
  // rate 24, block alignment 32, bits 34), LIST at 36 with its size at 40, data header 48-55,
  // samples 56-71.
  std::string fmt = PcmFormat(8000).Serialize().substr(0, 16);
  std::string s = "RIFF";
  talvo::PutU32(&s, 0);
  s += "WAVEfmt ";
  talvo::PutU32(&s, 16);
  s += fmt;
  s += "LIST";
  talvo::PutU32(&s, 3);
  s += "abc";
  s.push_back('\0');  // pad byte of the odd chunk
  s += "data";
  talvo::PutU32(&s, 16);
  s += std::string(16, 'd');
  std::string size;
  // The RIFF size is patched in last, once the total is known.
  talvo::PutU32(&size, static_cast<uint32_t>(s.size() - 8));
  s.replace(4, 4, size);
  return s;
}

std::string Patch32(std::string s, size_t off, uint32_t v) {
  std::string b;
  talvo::PutU32(&b, v);
  return s.replace(off, 4, b);
}

std::string Patch16(std::string s, size_t off, uint16_t v) {
  std::string b;
  talvo::PutU16(&b, v);
  return s.replace(off, 2, b);
}

TEST(WaveReader, ReadsPastUnknownAndOddChunks) {
  WaveInfo info;
  ASSERT_TRUE(Read(Sample(), &info).ok());
  EXPECT_EQ(info.data_offset, Sample().size() - 16);
  EXPECT_EQ(info.data_size, 16u);
  EXPECT_EQ(info.DurationMs(), 1u);
  // Bytes after the RIFF chunk are not part of the file's sound.
  ASSERT_TRUE(Read(Sample() + "trailing", &info).ok());
  EXPECT_EQ(info.data_size, 16u);
}

TEST(WaveReader, RefusesDamagedFiles) {
  const std::string ok = Sample();
  // 72 - 20 = 52, the data chunk's size field.
  const size_t data_size_at = ok.size() - 20;
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not RIFF", "RIFX" + ok.substr(4)},
      {"not WAVE", ok.substr(0, 8) + "AVI " + ok.substr(12)},
      {"RIFF size past the end", Patch32(ok, 4, static_cast<uint32_t>(ok.size()))},
      {"RIFF size too small", Patch32(ok, 4, 2)},
      {"data size past the end", Patch32(ok, data_size_at, 17)},
      {"huge chunk size", Patch32(ok, 40, 0xFFFFFFF0u)},
      {"format chunk too small", Patch32(ok, 16, 14)},
      {"no format tag", Patch16(ok, 20, 0)},
      {"no channels", Patch16(ok, 22, 0)},
      {"no sample rate", Patch32(ok, 24, 0)},
      {"PCM block alignment wrong", Patch16(ok, 32, 3)},
      {"PCM sample size unknown", Patch16(ok, 34, 12)},
      {"no data chunk", Patch32(ok.substr(0, data_size_at - 4), 4, static_cast<uint32_t>(data_size_at - 12))},
  };
  // "no data chunk" cuts the file at 48, just before "data", and sets the RIFF size to 40 so the
  // cut file is otherwise consistent. "huge chunk size" patches the LIST size at 40.
  for (const Case& c : cases) {
    WaveInfo info;
    EXPECT_FALSE(Read(c.bytes, &info).ok()) << c.what;
  }
  // Every cut of a valid file is refused.
  for (size_t n = 0; n < ok.size(); ++n) {
    // Each prefix is either under 12 bytes or shorter than its RIFF size says.
    WaveInfo info;
    EXPECT_FALSE(Read(ok.substr(0, n), &info).ok()) << "cut at " << n;
  }
}

TEST(WaveReader, RefusesCompressedFormatsWithBadFields) {
  WaveFormat gsm = DefaultRecordingFormat();
  WaveFormat short_extra = gsm;
  short_extra.extra.clear();
  WaveFormat wrong_block = gsm;
  wrong_block.block_align = 64;
  WaveFormat no_rate = gsm;
  no_rate.avg_bytes_per_sec = 0;
  // Each variant breaks one field: no samples-per-block bytes, a block alignment other than 65, or
  // no byte rate.
  for (const WaveFormat& f : {short_extra, wrong_block, no_rate}) {
    WaveInfo info;
    EXPECT_FALSE(Read(Write(f, {std::string(65, 'x')}), &info).ok()) << Describe(f);
  }
  // cbSize larger than the chunk holds.
  std::string file = Write(gsm, {std::string(65, 'x')});
  WaveInfo info;
  // Offset 36 is cbSize in the writer's GSM header, whose fmt fields start at 20; 4 asks for more
  // extra bytes than the 20-byte chunk holds.
  EXPECT_FALSE(Read(Patch16(file, 36, 4), &info).ok());
}

// Files as current recorders write them are read; files crafted against a codec are refused
// before a codec sees them.
TEST(WaveReader, CraftedFiles) {
  // 12 blocks of 1012 samples give 12144 * 1000 / 22050 = 550 ms; 12 blocks of 1017 give 553 ms.
  const struct {
    const char* kind;
    bool accepted;
    uint64_t ms;  // length of the accepted ones
  } cases[] = {
      {"msadpcm-spb0", false, 0},        {"msadpcm-block1", false, 0},   {"msadpcm-spb-large", false, 0},
      {"msadpcm-coefficients", false, 0}, {"ima-spb", false, 0},          {"ima-stereo-3ch", false, 0},
      {"ext-unknown", false, 0},         {"msadpcm-predictor", true, 550}, {"ima-step", true, 553},
      {"chunks", true, 500},             {"ext-24", true, 500},          {"ext-float", true, 500},
      {"float", true, 500},              {"rate-768k", false, 0},
  };
  // Every crafted kind needs a case here.
  ASSERT_EQ(std::size(cases), kCraftedKinds.size());
  for (const auto& c : cases) {
    WaveInfo info;
    const Status s = Read(CraftedFile(c.kind), &info);
    EXPECT_EQ(s.ok(), c.accepted) << c.kind << ": " << s.message();
    if (s.ok()) {
      EXPECT_EQ(info.DurationMs(), c.ms) << c.kind;
    }
  }
}

// Every block of every layout that the reader accepts decodes inside its block.
TEST(WaveReader, AcceptedAdpcmLayoutsDecodeWithinTheirBlocks) {
  for (uint16_t channels : {1, 2}) {
    for (uint16_t block : {256, 512, 1024, 2048}) {
      for (const WaveFormat& f : {MsAdpcmFormat(22050, channels, block), ImaAdpcmFormat(22050, channels, block)}) {
        SCOPED_TRACE(Describe(f) + " block " + std::to_string(block));
        WaveInfo info;
        // The decoded blocks come from a second AdpcmBlocks call, which equals the file's data
        // because the seed is fixed.
        ASSERT_TRUE(Read(WaveBytes(f, AdpcmBlocks(f, 3)), &info).ok());
        const std::string data = AdpcmBlocks(f, 3);
        for (size_t b = 0; b < 3; ++b) {
          // The vector holds exactly one block, so a decoder reading past the block reads past the
          // vector.
          std::vector<uint8_t> exact(data.begin() + static_cast<std::ptrdiff_t>(b * block),
                                     data.begin() + static_cast<std::ptrdiff_t>((b + 1) * block));
          std::vector<int16_t> samples;
          ASSERT_TRUE(DecodeAdpcmBlock(info.format, exact.data(), &samples));
          EXPECT_EQ(samples.size(), info.format.SamplesPerBlock() * channels);
        }
      }
    }
  }
}

// A file that counts the reader's calls.
class CountingFile : public SoundFile {
 public:
  explicit CountingFile(std::string bytes) : bytes_(std::move(bytes)) {}
  uint64_t Size() override { return bytes_.size(); }
  Status ReadAt(uint64_t offset, void* buf, size_t n, size_t* got) override {
    ++reads;
    *got = offset < bytes_.size() ? std::min<size_t>(n, bytes_.size() - offset) : 0;
    if (*got) std::memcpy(buf, bytes_.data() + offset, *got);
    return Status::Ok();
  }
  Status WriteAt(uint64_t, const void*, size_t) override { return Status::Error("read only"); }
  int reads = 0;

 private:
  std::string bytes_;
};

TEST(WaveReader, ReadsChunkHeadersInLargePieces) {
  // A million empty chunks before the sound: 8 MB of chunk headers in a few hundred reads, not
  // a read per chunk.
  CountingFile file(CraftedFile("chunks"));
  WaveInfo info;
  ASSERT_TRUE(ReadWaveHeader(file, &info).ok());
  EXPECT_EQ(info.DurationMs(), 500u);
  // 8,000,000 header bytes at 64 KiB per read take about 123 reads, plus the RIFF header and fmt
  // reads.
  EXPECT_LT(file.reads, 200);
}

TEST(WaveFormat, TimesAndOffsets) {
  const WaveFormat gsm = DefaultRecordingFormat();
  const WaveFormat pcm = PcmFormat(22050);
  EXPECT_EQ(gsm.MsToBytes(1000), 34u * 65);  // 11025 samples are 34 whole blocks of 320
  // 34 blocks hold 10880 samples, which is 986 ms.
  EXPECT_EQ(gsm.BytesToMs(34 * 65), 34u * 320 * 1000 / 11025);
  // 1500 ms at 22050 Hz is 33075 frames of 2 bytes.
  EXPECT_EQ(pcm.MsToBytes(1500), 33075u * 2);
  EXPECT_EQ(pcm.BytesToMs(44100), 1000u);
  // 176400 bytes per second give 176 bytes in 1 ms, which is 44 frames of 4 bytes.
  EXPECT_EQ(PcmFormat(44100, 2).MsToBytes(1), 44u * 4);
}

}  // namespace
}  // namespace sndserv
