#include "sndserv/sndserv_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "sndserv/fakes.h"

namespace sndserv {
namespace {

using Codes = std::vector<int32_t>;

class ServerTest : public ::testing::Test {
 protected:
  void Connect() {
    ASSERT_TRUE(form.Poke("DdeInit", "4242"));
    ASSERT_EQ(form.client(), 4242u);
  }
  // A PCM file of `ms` milliseconds whose every byte tells its place.
  void MakePcm(const std::string& path, const WaveFormat& f, uint32_t ms) {
    std::unique_ptr<SoundFile> file;
    ASSERT_TRUE(files.Create(path, &file).ok());
    WaveWriter w;
    ASSERT_TRUE(w.Begin(file.get(), f).ok());
    std::string data(f.MsToBytes(ms), '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 256);
    ASSERT_TRUE(w.Append(data.data(), data.size()).ok());
    ASSERT_TRUE(w.Finish().ok());
    pcm_data = data;
  }
  WaveInfo ReadBack(const std::string& path) {
    std::unique_ptr<SoundFile> file;
    WaveInfo info;
    EXPECT_TRUE(files.OpenRead(path, &file).ok());
    if (file) {
      EXPECT_TRUE(ReadWaveHeader(*file, &info).ok()) << path;
    }
    return info;
  }

  FakeView view;
  FakeDevices dev;
  MemorySoundFiles files;
  SndservForm form{view, dev, files};
  std::string pcm_data;
};

TEST_F(ServerTest, ItemsStartWithTheirTextsAndKeepWhatIsPoked) {
  const std::pair<const char*, const char*> start[] = {
      {"DdeInit", "1332"}, {"DdeRecord", "sunduks.wav"}, {"DdePlayback", "sunduks.wav"}, {"DdeStop", ""},
      {"DdePosition", "1332"}, {"DdeFormat", ""}, {"DdeClose", ""}};
  for (const auto& [item, text] : start) {
    std::string t;
    ASSERT_TRUE(form.ItemText(item, &t)) << item;
    EXPECT_EQ(t, text) << item;
  }
  std::string t;
  EXPECT_FALSE(form.ItemText("DdeVolume", &t));
  EXPECT_FALSE(form.Poke("DdeVolume", "1"));
  form.Poke("DDESTOP", "now");
  ASSERT_TRUE(form.ItemText("DdeStop", &t));
  EXPECT_EQ(t, "now");
}

TEST_F(ServerTest, ClientHandleFromDdeInit) {
  EXPECT_EQ(form.client(), kNoClient);
  const std::pair<const char*, uint32_t> cases[] = {
      {"131090", 131090u}, {" 77", 77u}, {"0", 0u}, {"4294967294", 0xFFFFFFFEu}, {"-2", 0xFFFFFFFEu},
      {"$1F", 0x1Fu}, {"", kNoClient}, {"12ab", kNoClient}, {"99999999999", kNoClient}, {"77 ", kNoClient},
  };
  for (const auto& [text, handle] : cases) {
    form.Poke("DdeInit", "555");
    form.Poke("DdeInit", text);
    EXPECT_EQ(form.client(), handle) << '"' << text << '"';
  }
}

TEST_F(ServerTest, NotificationsWaitForAClientWindow) {
  form.Poke("DdePosition", "");
  form.Poke("DdePlayback", "missing.wav");
  EXPECT_TRUE(view.sent.empty());
  Connect();
  form.Poke("DdePosition", "");
  ASSERT_EQ(view.sent.size(), 1u);
  EXPECT_EQ(view.sent[0].client, 4242u);
  EXPECT_EQ(view.sent[0].code, kPosition);
  EXPECT_EQ(view.sent[0].value, -1);
  // A text that is no number forgets the window again.
  form.Poke("DdeInit", "host");
  form.Poke("DdePosition", "");
  EXPECT_EQ(view.sent.size(), 1u);
}

TEST(ParsePlayback, FileAndOffset) {
  const std::string digits199(199, '0');
  const struct {
    std::string text, file;
    int64_t offset;
  } cases[] = {
      {"c:\\v\\a.wav", "c:\\v\\a.wav", 0},
      {"c:\\v\\a.wav?1500", "c:\\v\\a.wav", 1500},
      {"a.wav?abc", "a.wav", 0},
      {"a.wav?", "a.wav", 0},
      {"a.wav?-300", "a.wav", 0},
      {"a?b.wav?3", "a", 0},
      {"?5", "", 5},
      {"a.wav?" + digits199 + "12", "a.wav", 1},  // only 200 characters are read
      {"a.wav?" + digits199 + "1", "a.wav", 1},
  };
  for (const auto& c : cases) {
    PlaybackRequest r = ParsePlayback(c.text);
    EXPECT_EQ(r.file, c.file) << c.text;
    EXPECT_EQ(r.offset_ms, c.offset) << c.text;
  }
}

TEST_F(ServerTest, RecordsGsmThroughTheRateConverter) {
  Connect();
  files.files["memo.wav"] = std::make_shared<std::string>("old");
  form.Poke("DdeRecord", "memo.wav");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStarted});
  ASSERT_TRUE(form.recording());
  EXPECT_EQ(dev.in->format, CaptureFormat());
  EXPECT_EQ(dev.in->buffers, 500);
  EXPECT_EQ(dev.in->buffer_bytes, 8192u);

  dev.Capture(8192);
  dev.Capture(8192);
  dev.Capture(3000, true);  // still in the device when the stop arrives
  form.Poke("DdePosition", "");
  ASSERT_EQ(view.sent.size(), 1u);
  EXPECT_EQ(view.sent[0].value, 8192 * 2 + 3000);
  view.sent.clear();

  form.Poke("DdeStop", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStopped});
  EXPECT_FALSE(form.recording());
  EXPECT_FALSE(dev.in->open);
  // 19384 bytes at 44100 Hz are 2423 samples at 11025 Hz: 8 blocks, the last one padded.
  WaveInfo info = ReadBack("memo.wav");
  EXPECT_EQ(info.format, DefaultRecordingFormat());
  EXPECT_EQ(info.data_size, 8u * 65);
  EXPECT_EQ(info.fact_samples, 8u * 320);
}

TEST_F(ServerTest, FallsBackToPcmWhenGsmCannotBeMade) {
  Connect();
  dev.conversions.pop_back();
  dev.conversions.pop_back();
  form.Poke("DdeRecord", "memo.wav");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStarted});
  EXPECT_EQ(form.recording_format(), FallbackRecordingFormat());
  dev.Capture(8192);
  form.Poke("DdeStop", "");
  WaveInfo info = ReadBack("memo.wav");
  EXPECT_EQ(info.format, FallbackRecordingFormat());
  EXPECT_EQ(info.data_size, 4096u);
  // Every second sample of what was captured.
  std::string data = files.Contents("memo.wav").substr(info.data_offset);
  EXPECT_EQ(data.substr(0, 2), dev.captured.substr(2, 2));
  EXPECT_EQ(data.substr(2, 2), dev.captured.substr(6, 2));
}

TEST_F(ServerTest, NoConversionAtAllSends15AndKeepsTheOldFile) {
  Connect();
  dev.conversions.clear();
  files.files["memo.wav"] = std::make_shared<std::string>("old");
  form.Poke("DdeRecord", "memo.wav");
  EXPECT_EQ(view.TakeCodes(), Codes{kCannotConvert});
  EXPECT_FALSE(form.recording());
  EXPECT_FALSE(dev.in->open);
  EXPECT_EQ(files.Contents("memo.wav"), "old");
}

TEST_F(ServerTest, RecordingThatCannotStartIsShownAndLeavesTheOldFile) {
  Connect();
  files.files["memo.wav"] = std::make_shared<std::string>("old");
  dev.in->open_fails = true;
  form.Poke("DdeRecord", "memo.wav");
  EXPECT_TRUE(view.sent.empty());
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_NE(view.errors[0].find("No sound input device."), std::string::npos);
  EXPECT_EQ(files.Contents("memo.wav"), "old");

  dev.in->open_fails = false;
  files.read_only.push_back("memo.wav");
  form.Poke("DdeRecord", "memo.wav");
  ASSERT_EQ(view.errors.size(), 2u);
  EXPECT_NE(view.errors[1].find("memo.wav"), std::string::npos);
  EXPECT_FALSE(dev.in->open);
  EXPECT_FALSE(form.recording());
  EXPECT_TRUE(view.sent.empty());
}

TEST_F(ServerTest, EveryEndOfARecordingLeavesAValidFile) {
  Connect();
  struct Ending {
    const char* what;
    std::function<void()> end;
    bool shown;
  } endings[] = {
      {"DdeClose", [&] { form.Poke("DdeClose", ""); form.FormClose(); }, false},
      {"device failure", [&] { dev.in->listener->InputFailed("device removed"); }, false},
      {"disk full", [&] { files.disk_limit = 200; dev.Capture(8192 * 4); }, true},
  };
  for (const Ending& e : endings) {
    files.disk_limit = SIZE_MAX;
    view.errors.clear();
    form.Poke("DdeRecord", "memo.wav");
    ASSERT_TRUE(form.recording()) << e.what;
    dev.Capture(8192);
    dev.Capture(100, true);
    e.end();
    EXPECT_FALSE(form.recording()) << e.what;
    EXPECT_EQ(view.TakeCodes(), (Codes{kRecordingStarted, kRecordingStopped})) << e.what;
    EXPECT_EQ(view.errors.size(), e.shown ? 1u : 0u) << e.what;
    WaveInfo info = ReadBack("memo.wav");
    EXPECT_EQ(info.fact_samples, info.data_size / 65 * 320) << e.what;
    const size_t size = files.Contents("memo.wav").size();
    EXPECT_LE(info.data_offset + info.data_size, size) << e.what;
    EXPECT_LE(size, info.data_offset + info.data_size + 1) << e.what;
    EXPECT_GT(info.data_size, 0u) << e.what;
  }
  EXPECT_EQ(view.calls, std::vector<std::string>{"close"});
}

TEST_F(ServerTest, PlaysAFileToItsEnd) {
  Connect();
  const WaveFormat f = PcmFormat(22050);
  MakePcm("v.wav", f, 6000);
  form.Poke("DdePlayback", "v.wav");
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStarted});
  ASSERT_TRUE(form.playing());
  EXPECT_EQ(dev.out->format, f);
  EXPECT_EQ(dev.out->buffers, 50);
  EXPECT_EQ(dev.out->buffer_bytes, 4096u);
  EXPECT_TRUE(dev.out->started);
  EXPECT_EQ(dev.out->queued.size(), 50u);  // 264600 bytes: more than the buffers hold
  dev.Play(10);
  form.Poke("DdePosition", "");
  EXPECT_EQ(view.sent.back().value, static_cast<int32_t>(f.BytesToMs(10 * 4096)));
  view.sent.clear();
  dev.Play();
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  EXPECT_FALSE(form.playing());
  EXPECT_FALSE(dev.out->open);
  EXPECT_EQ(dev.out->played, pcm_data);
  form.Poke("DdePosition", "");
  EXPECT_EQ(view.sent.back().value, -1);
}

TEST_F(ServerTest, StartOffset) {
  Connect();
  const WaveFormat f = PcmFormat(22050);
  MakePcm("v.wav", f, 3000);
  form.Poke("DdePlayback", "v.wav?1500");
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStarted});
  EXPECT_EQ(form.offset_ms(), 1500);
  dev.Play(2);
  form.Poke("DdePosition", "");
  EXPECT_EQ(view.sent.back().value, 1500 + static_cast<int32_t>(f.BytesToMs(2 * 4096)));
  view.sent.clear();
  dev.Play();
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  EXPECT_EQ(dev.out->played, pcm_data.substr(f.MsToBytes(1500)));

  // Behind "?" no number: from the start.
  form.Poke("DdePlayback", "v.wav?soon");
  EXPECT_EQ(form.offset_ms(), 0);
  dev.Play();
  EXPECT_EQ(dev.out->played, pcm_data);
  EXPECT_EQ(view.TakeCodes(), (Codes{kPlaybackStarted, kPlaybackStopped}));

  // Exactly at the end: starts and stops at once; past the end: 12 and nothing opened.
  form.Poke("DdePlayback", "v.wav?3000");
  EXPECT_EQ(view.TakeCodes(), (Codes{kPlaybackStarted, kPlaybackStopped}));
  dev.out->format = WaveFormat();
  form.Poke("DdePlayback", "v.wav?3001");
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackFailed});
  EXPECT_EQ(dev.out->format, WaveFormat());
  EXPECT_FALSE(form.playing());
}

TEST_F(ServerTest, PlaybackRefusals) {
  Connect();
  MakePcm("v.wav", PcmFormat(11025), 500);
  std::string damaged = files.Contents("v.wav");
  damaged.resize(damaged.size() - 10);
  files.files["cut.wav"] = std::make_shared<std::string>(damaged);
  files.files["text.wav"] = std::make_shared<std::string>("not a sound");
  WaveFormat adpcm = DefaultRecordingFormat();
  adpcm.tag = kFormatImaAdpcm;
  {
    std::unique_ptr<SoundFile> file;
    ASSERT_TRUE(files.Create("adpcm.wav", &file).ok());
    WaveWriter w;
    ASSERT_TRUE(w.Begin(file.get(), adpcm).ok());
    ASSERT_TRUE(w.Append(std::string(650, 'x').data(), 650).ok());
  }
  const struct {
    const char* text;
    std::function<void()> setup;
    int32_t code;
  } cases[] = {
      {"missing.wav", nullptr, kFileMissing},
      {"missing.wav?100", nullptr, kFileMissing},
      {"cut.wav", nullptr, kPlaybackFailed},
      {"text.wav", nullptr, kPlaybackFailed},
      {"adpcm.wav", nullptr, kPlaybackFailed},  // no decoder for it here
      {"v.wav", [&] { dev.out->open_fails = true; }, kOutputDeviceFailed},
      {"v.wav", [&] { dev.out->start_fails = true; }, kPlaybackFailed},
  };
  for (const auto& c : cases) {
    dev.out->open_fails = dev.out->start_fails = false;
    if (c.setup) c.setup();
    form.Poke("DdePlayback", c.text);
    EXPECT_EQ(view.TakeCodes(), Codes{c.code}) << c.text;
    EXPECT_FALSE(form.playing()) << c.text;
    EXPECT_FALSE(dev.out->open) << c.text;
  }
}

TEST_F(ServerTest, PlaysGsmThroughTheDecoder) {
  Connect();
  std::string blocks;
  for (int i = 0; i < 40; ++i) blocks += std::string(65, static_cast<char>('A' + i % 26));
  {
    std::unique_ptr<SoundFile> file;
    ASSERT_TRUE(files.Create("g.wav", &file).ok());
    WaveWriter w;
    ASSERT_TRUE(w.Begin(file.get(), DefaultRecordingFormat()).ok());
    ASSERT_TRUE(w.Append(blocks.data(), blocks.size()).ok());
    ASSERT_TRUE(w.Finish().ok());
  }
  form.Poke("DdePlayback", "g.wav?100");  // 100 ms: 3 whole blocks are skipped
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStarted});
  EXPECT_EQ(dev.out->format, PcmFormat(11025));
  dev.Play();
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  ASSERT_EQ(dev.out->played.size(), 37u * 640);
  EXPECT_EQ(dev.out->played.substr(0, 65), blocks.substr(3 * 65, 65));
}

TEST_F(ServerTest, BusyServerIgnoresRecordAndPlaybackPokes) {
  Connect();
  MakePcm("v.wav", PcmFormat(11025), 2000);
  form.Poke("DdePlayback", "v.wav");
  view.sent.clear();
  form.Poke("DdeRecord", "memo.wav");
  form.Poke("DdePlayback", "missing.wav");
  EXPECT_TRUE(view.sent.empty());
  EXPECT_FALSE(files.Exists("memo.wav"));
  EXPECT_TRUE(form.playing());
  form.Poke("DdeStop", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  form.Poke("DdeStop", "");
  EXPECT_TRUE(view.sent.empty());

  form.Poke("DdeRecord", "memo.wav");
  view.sent.clear();
  form.Poke("DdePlayback", "v.wav");
  form.Poke("DdeRecord", "other.wav");
  EXPECT_TRUE(view.sent.empty());
  EXPECT_FALSE(files.Exists("other.wav"));
  EXPECT_FALSE(dev.out->open);
  form.Poke("DdeStop", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStopped});
}

TEST_F(ServerTest, FormatChooser) {
  Connect();
  form.Poke("DdeFormat", "");
  EXPECT_EQ(view.calls, (std::vector<std::string>{"normal", "choose:Select audio format", "hide"}));
  EXPECT_EQ(view.offered, DefaultRecordingFormat());
  EXPECT_EQ(form.recording_format(), DefaultRecordingFormat());  // cancelled

  view.choose_ok = true;
  view.choice = PcmFormat(11025);
  form.Poke("DdeFormat", "");
  EXPECT_EQ(form.recording_format(), PcmFormat(11025));
  form.Poke("DdeRecord", "memo.wav");
  dev.Capture(8192);
  form.Poke("DdeStop", "");
  EXPECT_EQ(ReadBack("memo.wav").format, PcmFormat(11025));
  EXPECT_TRUE(view.errors.empty());
}

}  // namespace
}  // namespace sndserv
