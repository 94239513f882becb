#include "sndserv/resampler.h"

#include <gtest/gtest.h>

#include <cmath>

#include "common/bytes.h"

namespace sndserv {
namespace {

constexpr double kAmplitude = 16000;

std::string Tone(uint32_t rate, double freq, double seconds, uint16_t channels = 1, int silent_channel = -1) {
  std::string out;
  const size_t n = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < n; ++i) {
    const double v = kAmplitude * std::sin(2 * M_PI * freq * static_cast<double>(i) / rate);
    for (int c = 0; c < channels; ++c) {
      talvo::PutU16(&out, static_cast<uint16_t>(static_cast<int16_t>(c == silent_channel ? 0 : std::lround(v))));
    }
  }
  return out;
}

std::string Resample(uint32_t from, uint32_t to, const std::string& in, uint16_t channels = 1) {
  Resampler r(from, to, channels);
  std::string out;
  EXPECT_TRUE(r.Convert(reinterpret_cast<const uint8_t*>(in.data()), in.size(), true, &out).ok());
  return out;
}

// The level of one channel, away from the ends, relative to the tone that went in (dB).
double LevelDb(const std::string& pcm, uint16_t channels = 1, int channel = 0) {
  talvo::ByteView v(pcm.data(), pcm.size());
  const size_t frames = pcm.size() / 2 / channels, skip = frames / 8;
  double sum = 0;
  for (size_t i = skip; i < frames - skip; ++i) {
    const double x = v.I16(2 * (i * channels + channel));
    sum += x * x;
  }
  const double rms = std::sqrt(sum / static_cast<double>(frames - 2 * skip));
  return 20 * std::log10(std::max(rms, 1e-3) / (kAmplitude / std::sqrt(2.0)));
}

// Speech keeps its level; what lies above the new Nyquist frequency is gone instead of coming
// back as an alias at another pitch (a 7 kHz tone came out at 4025 Hz at full level).
TEST(Resampler, KeepsTheSpeechBandAndStopsWhatWouldAlias) {
  const struct {
    uint32_t from, to;
    double freq;
    bool passes;
  } cases[] = {
      {44100, 11025, 300, true},   {44100, 11025, 1000, true},  {44100, 11025, 3400, true},
      {44100, 11025, 4500, true},  {44100, 11025, 5600, false}, {44100, 11025, 7000, false},
      {44100, 11025, 15000, false}, {44100, 8000, 300, true},   {44100, 8000, 3400, true},
      {44100, 8000, 4100, false},  {44100, 8000, 7000, false},  {44100, 22050, 1000, true},
      {44100, 22050, 9000, true},  {44100, 22050, 12000, false}, {44100, 22050, 20000, false},
      {44100, 48000, 1000, true},  {44100, 48000, 18000, true}, {22050, 44100, 3000, true},
  };
  for (const auto& c : cases) {
    const double db = LevelDb(Resample(c.from, c.to, Tone(c.from, c.freq, 0.5)));
    if (c.passes) {
      EXPECT_NEAR(db, 0.0, 1.0) << c.freq << " Hz from " << c.from << " to " << c.to;
    } else {
      EXPECT_LE(db, -40.0) << c.freq << " Hz from " << c.from << " to " << c.to;
    }
  }
}

TEST(Resampler, StreamsInAnyPiecesWithTheExactLength) {
  const std::string in = Tone(44100, 440, 0.3);  // 13230 frames
  const std::string whole = Resample(44100, 11025, in);
  EXPECT_EQ(whole.size(), 2u * 3308);  // every output frame up to the last input frame
  // Pieces of odd sizes, split inside samples, with empty calls between them.
  Resampler r(44100, 11025, 1);
  std::string out;
  size_t at = 0, step = 1;
  while (at < in.size()) {
    const size_t n = std::min(step, in.size() - at);
    ASSERT_TRUE(r.Convert(reinterpret_cast<const uint8_t*>(in.data() + at), n, false, &out).ok());
    ASSERT_TRUE(r.Convert(nullptr, 0, false, &out).ok());
    at += n;
    step = step * 3 % 4099 + 1;
  }
  ASSERT_TRUE(r.Convert(nullptr, 0, true, &out).ok());
  EXPECT_EQ(out, whole);
  // Rates without a small common divisor keep their length too.
  EXPECT_EQ(Resample(44100, 8000, in).size(), 2u * 2400);
  EXPECT_EQ(Resample(44100, 44099, Tone(44100, 440, 1)).size(), 2u * 44099);
}

TEST(Resampler, KeepsChannelsApart) {
  const std::string out = Resample(44100, 22050, Tone(44100, 1000, 0.3, 2, 1), 2);
  EXPECT_NEAR(LevelDb(out, 2, 0), 0.0, 1.0);
  EXPECT_LE(LevelDb(out, 2, 1), -90.0);
}

}  // namespace
}  // namespace sndserv
