/*
 * Tests of SndservForm that drive it only through Poke, ItemText and the form's listener
 * callbacks, with a fake view, fake audio devices and in-memory sound files in place of the window
 * system. A typical test pokes DdeInit with a number so that notifications have a window to go to.
 * It then pokes record or playback items and moves sound with dev.Capture or dev.Play. Finally it
 * checks the notification codes the view received, the errors it showed and the WAVE files left
 * behind, read back with the server's own header reader.
 */
#include "sndserv/sndserv_form.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <functional>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the bytes allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "common/bytes.h"
#include "sndserv/fakes.h"
#include "sndserv/tools/wave_craft.h"

namespace sndserv {
namespace {

using Codes = std::vector<int32_t>;

// Each test gets a new fixture, so the form starts idle, with no client and the default recording
// format.
class ServerTest : public ::testing::Test {
 protected:
  // Until DdeInit carries a number the client is kNoClient and no notification is sent, so most
  // tests call this first.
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
    // i * 13 alone repeats every 256 bytes. Adding i / 256 shifts each 256-byte run, so a run
    // played twice, skipped or out of order breaks the comparison with pcm_data. Example: byte 1
    // is 13, and byte 257 is 3341 + 1, which is 14 after truncation to char.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + i / 256);
    ASSERT_TRUE(w.Append(data.data(), data.size()).ok());
    ASSERT_TRUE(w.Finish().ok());
    // Kept so that playback tests can compare dev.out->played, or a part of it at an offset, with
    // the exact bytes written.
    pcm_data = data;
  }
  // Uses EXPECT rather than ASSERT so that an unreadable file fails the test but still returns a
  // default WaveInfo, whose fields then fail the caller's checks.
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
  // Declared last because SndservForm keeps references to view, dev and files. Members are built
  // in declaration order and destroyed in reverse, so the form is built after the three and
  // destroyed before them.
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
  // The upper-case name still reaches the DdeStop item, because item names match without regard to
  // case. With no recording or playback running, the stop does nothing beyond storing the text.
  form.Poke("DDESTOP", "now");
  ASSERT_TRUE(form.ItemText("DdeStop", &t));
  EXPECT_EQ(t, "now");
}

TEST_F(ServerTest, ClientHandleFromDdeInit) {
  EXPECT_EQ(form.client(), kNoClient);
  // A leading blank is accepted but a trailing one is not. "$" marks hexadecimal, "-2" wraps to
  // 0xFFFFFFFE, and a value wider than 32 bits counts as no number.
  const std::pair<const char*, uint32_t> cases[] = {
      {"131090", 131090u}, {" 77", 77u}, {"0", 0u}, {"4294967294", 0xFFFFFFFEu}, {"-2", 0xFFFFFFFEu},
      {"$1F", 0x1Fu}, {"", kNoClient}, {"12ab", kNoClient}, {"99999999999", kNoClient}, {"77 ", kNoClient},
  };
  for (const auto& [text, handle] : cases) {
    // Setting a known handle first means a kNoClient result must come from the case's own text,
    // not from the previous case.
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
  // Asked while idle, the position answers -1.
  EXPECT_EQ(view.sent[0].value, -1);
  // A text that is no number forgets the window again.
  form.Poke("DdeInit", "host");
  form.Poke("DdePosition", "");
  EXPECT_EQ(view.sent.size(), 1u);
}

TEST(ParsePlayback, FileAndOffset) {
  const std::string digits199(199, '0');
  // The file ends at the first "?", so "a?b.wav?3" gives "a" and reads the offset from "b.wav?3",
  // which starts with no digit. Leading blanks and a plus sign are skipped, as " +12 s" shows. A
  // long run of 9s is capped at 1 << 40.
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
      // Digits followed by other text, and numbers too large for 32 bits, still say where.
      {"a.wav?2500abc", "a.wav", 2500},
      {"a.wav? +12 s", "a.wav", 12},
      {"a.wav?99999999999", "a.wav", 99999999999},
      {"a.wav?" + std::string(60, '9'), "a.wav", int64_t{1} << 40},
      {"a.wav?$10", "a.wav", 16},
      {"a.wav?-99999999999", "a.wav", 0},
  };
  // In the 201-digit case, the 200 characters read are 199 zeros and "1", so the offset is 1 and
  // the trailing "2" is ignored.
  for (const auto& c : cases) {
    PlaybackRequest r = ParsePlayback(c.text);
    EXPECT_EQ(r.file, c.file) << c.text;
    EXPECT_EQ(r.offset_ms, c.offset) << c.text;
  }
}

TEST_F(ServerTest, RecordsGsmThroughTheRateConverter) {
  Connect();
  // A file already under the name shows that a started recording replaces it.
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
  // While recording, the position counts the bytes captured so far: 8192 + 8192 + 3000 = 19384.
  // This includes the 3000 bytes still in the device.
  EXPECT_EQ(view.sent[0].value, 8192 * 2 + 3000);
  view.sent.clear();

  form.Poke("DdeStop", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStopped});
  EXPECT_FALSE(form.recording());
  EXPECT_FALSE(dev.in->open);
  // 19384 bytes at 44100 Hz are 2423 samples at 11025 Hz: 8 blocks, the last one padded.
  WaveInfo info = ReadBack("memo.wav");
  EXPECT_EQ(info.format, DefaultRecordingFormat());
  // Each GSM block holds 65 bytes and 320 samples. fact_samples counts the padding of the last
  // block, so it is 2560, not 2423.
  EXPECT_EQ(info.data_size, 8u * 65);
  EXPECT_EQ(info.fact_samples, 8u * 320);
}

TEST_F(ServerTest, FallsBackToPcmWhenGsmCannotBeMade) {
  Connect();
  // With no conversion available, the form has to record in the fallback format, and it does so
  // without showing an error.
  dev.conversions.clear();
  form.Poke("DdeRecord", "memo.wav");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStarted});
  EXPECT_EQ(form.recording_format(), FallbackRecordingFormat());
  dev.Capture(8192);
  form.Poke("DdeStop", "");
  WaveInfo info = ReadBack("memo.wav");
  EXPECT_EQ(info.format, FallbackRecordingFormat());
  EXPECT_EQ(info.data_size, 4096u);  // 4096 samples at 44100 Hz are 2048 at 22050 Hz
  EXPECT_TRUE(view.errors.empty());
}

// A record poke that cannot start shows why, tells the client that nothing records (code 2),
// and leaves the old file as it was, with no file of its own left behind.
TEST_F(ServerTest, RecordingThatCannotStartKeepsTheOldFile) {
  Connect();
  const struct {
    const char* path;
    std::function<void()> setup;
    const char* shown;
  } cases[] = {
      {"memo.wav", [&] { dev.in->open_fails = true; }, "No sound input device."},
      {"NUL", [&] { files.devices.push_back("NUL"); }, "Cannot create file \"NUL\". It is the name of a device."},
      {"memo.wav", [&] { files.disk_limit = 20; }, "Cannot create file \"memo.wav\". There is not enough space"},
      {"memo.wav", [&] { dev.in->start_fails = true; }, "Cannot start recording."},
      {"memo.wav", [&] { files.replace_fails = true; }, "Cannot replace file \"memo.wav\". Access is denied."},
      {"memo.wav", [&] { files.read_only.push_back("memo.wav"); }, "Cannot replace file"},
  };
  for (const auto& c : cases) {
    // Every case starts from one "old" file with all failure switches off, so only the case's own
    // setup can make the record poke fail.
    files.files.clear();
    files.files[c.path] = std::make_shared<std::string>("old");
    dev.in->open_fails = dev.in->start_fails = files.replace_fails = false;
    files.disk_limit = SIZE_MAX;
    files.read_only.clear();
    view.errors.clear();
    c.setup();
    form.Poke("DdeRecord", c.path);
    EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStopped}) << c.shown;
    ASSERT_EQ(view.errors.size(), 1u) << c.shown;
    EXPECT_NE(view.errors[0].find(c.shown), std::string::npos) << view.errors[0];
    EXPECT_FALSE(form.recording()) << c.shown;
    EXPECT_FALSE(dev.in->open) << c.shown;
    // One file means the failed start left nothing of its own behind, not even a partly written
    // file.
    EXPECT_EQ(files.files.size(), 1u) << c.shown;
    EXPECT_EQ(files.Contents(c.path), "old") << c.shown;
  }
  // Once it starts, the recording has taken the old file's place.
  files.devices.clear();
  files.read_only.clear();
  files.replace_fails = false;
  dev.in->start_fails = false;
  form.Poke("DdeRecord", "NUL");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStarted});
  form.Poke("DdeStop", "");
  EXPECT_EQ(files.files.size(), 2u);  // the last case's old file, and this recording
  EXPECT_EQ(ReadBack("NUL").format, DefaultRecordingFormat());
}

TEST_F(ServerTest, EveryEndOfARecordingLeavesAValidFile) {
  Connect();
  struct Ending {
    const char* what;
    std::function<void()> end;
    bool shown;
  } endings[] = {
      {"device failure", [&] { dev.in->listener->InputFailed("device removed"); }, false},
      {"disk full", [&] { files.disk_limit = 200; dev.Capture(8192 * 4); }, true},
      {"DdeClose", [&] { form.Poke("DdeClose", ""); form.FormClose(); }, false},
  };
  // DdeClose must stay the last ending: after it no recording starts, so a later case would fail
  // its ASSERT_TRUE on recording().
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
    // The header's sample count must match the whole blocks actually written, whichever way the
    // recording ended.
    EXPECT_EQ(info.fact_samples, info.data_size / 65 * 320) << e.what;
    const size_t size = files.Contents("memo.wav").size();
    // The file may be one byte longer than the data's end because RIFF pads a chunk of odd size.
    // For example, 3 blocks make 195 bytes, which is odd.
    EXPECT_LE(info.data_offset + info.data_size, size) << e.what;
    EXPECT_LE(size, info.data_offset + info.data_size + 1) << e.what;
    EXPECT_GT(info.data_size, 0u) << e.what;
  }
  // Only the DdeClose ending calls the view's close; a device failure and a full disk do not.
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
  // Ten played buffers are 40960 bytes. At 22050 Hz, 16-bit mono, that is 44100 bytes a second, so
  // a little under 929 ms.
  EXPECT_EQ(view.sent.back().value, static_cast<int32_t>(f.BytesToMs(10 * 4096)));
  view.sent.clear();
  dev.Play();
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  EXPECT_FALSE(form.playing());
  EXPECT_FALSE(dev.out->open);
  // The whole file arrived in order. The device is closed, and afterwards the position answers -1
  // again.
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
  // The position adds the start offset to the time played: 1500 ms plus about 185 ms for two
  // buffers.
  EXPECT_EQ(view.sent.back().value, 1500 + static_cast<int32_t>(f.BytesToMs(2 * 4096)));
  view.sent.clear();
  dev.Play();
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  // 1500 ms at 44100 bytes a second skips the first 66150 bytes of the data.
  EXPECT_EQ(dev.out->played, pcm_data.substr(f.MsToBytes(1500)));

  // Behind "?" no number: from the start.
  form.Poke("DdePlayback", "v.wav?soon");
  EXPECT_EQ(form.offset_ms(), 0);
  dev.Play();
  EXPECT_EQ(dev.out->played, pcm_data);
  EXPECT_EQ(view.TakeCodes(), (Codes{kPlaybackStarted, kPlaybackStopped}));

  // Exactly at the end: starts and stops at once; past the end: 12 and nothing opened.
  form.Poke("DdePlayback", "v.wav?3000");
  // An offset equal to the length is accepted, and the playback ends as soon as it starts.
  EXPECT_EQ(view.TakeCodes(), (Codes{kPlaybackStarted, kPlaybackStopped}));
  // Resetting the recorded format lets the loop prove that a refused offset never opened the
  // output device.
  dev.out->format = WaveFormat();
  for (const char* past : {"v.wav?3001", "v.wav?3001abc", "v.wav?99999999999"}) {
    form.Poke("DdePlayback", past);
    EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackFailed}) << past;
    EXPECT_EQ(dev.out->format, WaveFormat()) << past;
    EXPECT_FALSE(form.playing()) << past;
  }
}

TEST_F(ServerTest, PlaybackRefusals) {
  Connect();
  MakePcm("v.wav", PcmFormat(11025), 500);
  std::string damaged = files.Contents("v.wav");
  // Cutting off 10 bytes leaves a header that promises more data than the file holds; playing it
  // is expected to fail with code 12.
  damaged.resize(damaged.size() - 10);
  files.files["cut.wav"] = std::make_shared<std::string>(damaged);
  files.files["text.wav"] = std::make_shared<std::string>("not a sound");
  for (const char* kind : {"msadpcm-spb0", "msadpcm-block1", "ima-spb", "ext-unknown"}) {
    files.files[kind] = std::make_shared<std::string>(CraftedFile(kind));
  }
  WaveFormat mulaw = PcmFormat(8000, 1, 8);
  mulaw.tag = kFormatMulaw;
  files.files["mulaw.wav"] = std::make_shared<std::string>(WaveBytes(mulaw, std::string(800, 'x')));
  const struct {
    const char* text;
    std::function<void()> setup;
    int32_t code;
  } cases[] = {
      {"missing.wav", nullptr, kFileMissing},
      {"missing.wav?100", nullptr, kFileMissing},
      {"cut.wav", nullptr, kPlaybackFailed},
      {"text.wav", nullptr, kPlaybackFailed},
      {"msadpcm-spb0", nullptr, kPlaybackFailed},  // fields that a codec cannot take
      {"msadpcm-block1", nullptr, kPlaybackFailed},
      {"ima-spb", nullptr, kPlaybackFailed},
      {"ext-unknown", nullptr, kPlaybackFailed},
      {"mulaw.wav", nullptr, kPlaybackFailed},  // no decoder for it here
      {"v.wav", [&] { dev.out->open_fails = true; }, kOutputDeviceFailed},
      {"v.wav", [&] { dev.out->start_fails = true; }, kPlaybackFailed},
  };
  for (const auto& c : cases) {
    // The failure switches are reset every round, so only the case's own setup takes effect.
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
  // Each 65-byte block is filled with one letter, so the played bytes show which block they came
  // from.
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
  // 37 of the 40 blocks play, each giving 320 samples of 2 bytes.
  ASSERT_EQ(dev.out->played.size(), 37u * 640);
  // The output must begin with block 3, not block 0, which shows the skipped blocks were never
  // decoded.
  EXPECT_EQ(dev.out->played.substr(0, 65), blocks.substr(3 * 65, 65));
}

// Files that need a decoder or a conversion play whole, 1 at the start and 0 after their last
// sound; blocks that no codec can decode play as silence.
TEST_F(ServerTest, PlaysEveryDecodableFormatToItsEnd) {
  Connect();
  const struct {
    const char* what;
    std::string bytes;
    WaveFormat out;
    size_t played;  // bytes
  } cases[] = {
      {"MS ADPCM", WaveBytes(MsAdpcmFormat(44100, 2, 1024), AdpcmBlocks(MsAdpcmFormat(44100, 2, 1024), 200)),
       PcmFormat(44100, 2), 200u * 1012 * 4},
      {"IMA ADPCM", WaveBytes(ImaAdpcmFormat(22050, 1, 512), AdpcmBlocks(ImaAdpcmFormat(22050, 1, 512), 30)),
       PcmFormat(22050, 1), 30u * 1017 * 2},
      {"MS ADPCM with damaged blocks", CraftedFile("msadpcm-predictor"), PcmFormat(22050, 1), 12u * 1012 * 2},
      {"IMA ADPCM with damaged blocks", CraftedFile("ima-step"), PcmFormat(22050, 1), 12u * 1017 * 2},
      {"24-bit extensible", CraftedFile("ext-24"), PcmFormat(44100, 2), 22050u * 4},
      {"float extensible", CraftedFile("ext-float"), PcmFormat(48000, 1), 24000u * 2},
      {"float", CraftedFile("float"), PcmFormat(22050, 1), 11025u * 2},
  };
  for (const auto& c : cases) {
    files.files["f.wav"] = std::make_shared<std::string>(c.bytes);
    form.Poke("DdePlayback", "f.wav");
    EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStarted}) << c.what;
    EXPECT_EQ(dev.out->format, c.out) << c.what;
    // After one buffer the playback must still be running, so code 0 is not sent early for formats
    // that need decoding.
    dev.Play(1);
    EXPECT_TRUE(form.playing()) << c.what;
    dev.Play();
    EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped}) << c.what;
    EXPECT_EQ(dev.out->played.size(), c.played) << c.what;
    EXPECT_TRUE(view.errors.empty()) << c.what;
  }
  // The float tone, rounded to 16 bits: 40 % of full scale.
  talvo::ByteView v(dev.out->played.data(), dev.out->played.size());
  int16_t peak = 0;
  for (size_t i = 0; i < 2205; ++i) peak = std::max(peak, v.I16(2 * i));
  EXPECT_NEAR(peak, 0.4 * 32767, 20);
}

TEST_F(ServerTest, AFailureInTheMiddleOfPlaybackLetsTheQueuedSoundPlayFirst) {
  Connect();
  const WaveFormat f = MsAdpcmFormat(44100, 2, 1024);
  files.files["long.wav"] = std::make_shared<std::string>(WaveBytes(f, AdpcmBlocks(f, 400)));
  form.Poke("DdePlayback", "long.wav");
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStarted});
  // The decode failure is switched on only after the start. By then the output buffers and the
  // play ring were filled from good blocks.
  dev.decode_fails = true;
  dev.Play(10);
  EXPECT_TRUE(form.playing());
  // Neither the stop nor the error is reported while queued sound still plays.
  EXPECT_TRUE(view.sent.empty());
  // At least 50 output buffers plus 100 ring buffers of 4096 bytes must play, which is 614400
  // bytes.
  dev.Play();
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  ASSERT_EQ(view.errors.size(), 1u);
  EXPECT_EQ(view.errors[0], "Playback stopped. conversion failed");
  // Everything decoded before the failure was played: the output buffers and the ring that
  // feeds them were full.
  EXPECT_GE(dev.out->played.size(), static_cast<size_t>(kOutputBuffers * 4096 + kPlayRingBuffers * 4096));
}

TEST_F(ServerTest, AfterDdeCloseNothingStarts) {
  Connect();
  MakePcm("v.wav", PcmFormat(11025), 500);
  form.Poke("DdeClose", "");
  // DdeClose calls the view's close at once; the form itself stays and still answers pokes.
  EXPECT_EQ(view.calls, std::vector<std::string>{"close"});
  // Pokes that the host sent before the window closed still arrive.
  form.Poke("DdeRecord", "late.wav");
  form.Poke("DdePlayback", "v.wav");
  EXPECT_TRUE(view.sent.empty());
  EXPECT_FALSE(files.Exists("late.wav"));
  EXPECT_FALSE(dev.in->open || dev.out->open);
  // Queries still work after DdeClose: only starting a recording or a playback is refused.
  form.Poke("DdePosition", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kPosition});
}

// Bytes that the program holds on its heap now.
size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  // mallinfo2 is the glibc call, and uordblks holds the bytes of allocated blocks in use.
  return mallinfo2().uordblks;
#endif
}

// A recording leaves nothing behind that the next one adds to: 200 recordings in the default
// format hold no more memory than the first few.
TEST_F(ServerTest, ManyRecordingsHoldNoMoreMemoryThanOne) {
  Connect();
  size_t after_warm_up = 0;
  for (int i = 1; i <= 200; ++i) {
    form.Poke("DdeRecord", "memo.wav");
    dev.Capture(8192);
    dev.Capture(1000, true);
    form.Poke("DdeStop", "");
    ASSERT_EQ(view.TakeCodes(), (Codes{kRecordingStarted, kRecordingStopped})) << i;
    // The fake's record of captured bytes is emptied each round so that its growth is not counted
    // as heap kept by the form.
    dev.captured.clear();
    // Measuring after five rounds puts one-time allocations, such as a converter set up at the
    // first recording, into the baseline.
    if (i == 5) after_warm_up = HeapInUse();
  }
  EXPECT_TRUE(view.errors.empty());
  EXPECT_EQ(files.files.size(), 1u);
  // 64 KiB of slack allows for allocator noise but is far less than 195 leaked rounds would add.
  EXPECT_LT(HeapInUse(), after_warm_up + 64 * 1024);
}

TEST_F(ServerTest, BusyServerIgnoresRecordAndPlaybackPokes) {
  Connect();
  MakePcm("v.wav", PcmFormat(11025), 2000);
  form.Poke("DdePlayback", "v.wav");
  view.sent.clear();
  form.Poke("DdeRecord", "memo.wav");
  form.Poke("DdePlayback", "missing.wav");
  // Both pokes were ignored while playing. The missing file sent no code 11, and no recording file
  // was created.
  EXPECT_TRUE(view.sent.empty());
  EXPECT_FALSE(files.Exists("memo.wav"));
  EXPECT_TRUE(form.playing());
  form.Poke("DdeStop", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kPlaybackStopped});
  // A stop while idle sends no notification.
  form.Poke("DdeStop", "");
  EXPECT_TRUE(view.sent.empty());

  form.Poke("DdeRecord", "memo.wav");
  view.sent.clear();
  form.Poke("DdePlayback", "v.wav");
  // While recording, a playback poke opens no output device and a second record poke creates no
  // file.
  form.Poke("DdeRecord", "other.wav");
  EXPECT_TRUE(view.sent.empty());
  EXPECT_FALSE(files.Exists("other.wav"));
  EXPECT_FALSE(dev.out->open);
  form.Poke("DdeStop", "");
  EXPECT_EQ(view.TakeCodes(), Codes{kRecordingStopped});
}

TEST_F(ServerTest, FormatChooser) {
  Connect();
  // A second DdeFormat while the chooser is open brings it to the front.
  view.while_choosing = [&] { form.Poke("DdeFormat", ""); };
  form.Poke("DdeFormat", "");
  view.while_choosing = nullptr;
  // The poke made while the chooser is open gives "focus" instead of a second "choose". The
  // chooser then ends with "hide", and a cancel keeps the format.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"normal", "choose:Select audio format", "focus", "hide"}));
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
