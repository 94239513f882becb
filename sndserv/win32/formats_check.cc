// sndserv_formats_check.exe: every format that the format chooser offers (the system's
// codecs, enumerated as the chooser enumerates them) is recorded and played back through the
// server's own pipeline with the system's codecs and files, and test devices in place of the
// sound card: 0.7 s of a tone captured, the recording stopped, the file read back, played to its
// end. A format fails when an error would have been shown, when the file does not read back
// in the format (or the fallback format) or when its length is wrong. Usage:
//   sndserv_formats_check.exe FOLDER
#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sndserv/fakes.h"
#include "sndserv/sndserv_form.h"
#include "sndserv/wave_file.h"
#include "sndserv/win32/audio_win32.h"

namespace {

using namespace sndserv;

// The system's codecs with test devices in place of the sound card.
class CodecsWithTestDevices : public AudioDevices {
 public:
  std::unique_ptr<WaveInput> NewInput() override { return fake.NewInput(); }
  std::unique_ptr<WaveOutput> NewOutput() override { return fake.NewOutput(); }
  std::unique_ptr<Converter> OpenConverter(const WaveFormat& from, const WaveFormat& to) override {
    return real.OpenConverter(from, to);
  }
  bool SuggestPcm(const WaveFormat& format, WaveFormat* pcm) override { return real.SuggestPcm(format, pcm); }

  FakeDevices fake;
  Win32AudioDevices real;
};

WaveFormat FromWfx(const WAVEFORMATEX* w, size_t size) {
  WaveFormat f;
  f.tag = w->wFormatTag;
  f.channels = w->nChannels;
  f.samples_per_sec = w->nSamplesPerSec;
  f.avg_bytes_per_sec = w->nAvgBytesPerSec;
  f.block_align = w->nBlockAlign;
  f.bits_per_sample = w->wBitsPerSample;
  if (f.tag != WAVE_FORMAT_PCM && size >= sizeof(WAVEFORMATEX)) {
    size_t extra = w->cbSize;
    if (extra > size - sizeof(WAVEFORMATEX)) extra = size - sizeof(WAVEFORMATEX);
    f.extra.assign(reinterpret_cast<const char*>(w) + sizeof(WAVEFORMATEX), extra);
  }
  return f;
}

struct Offered {
  WaveFormat format;
  std::string text;
};

BOOL CALLBACK OnFormat(HACMDRIVERID, LPACMFORMATDETAILSA d, DWORD_PTR list, DWORD) {
  // Every codec lists the PCM formats again.
  auto* offered = reinterpret_cast<std::vector<Offered>*>(list);
  const WaveFormat f = FromWfx(d->pwfx, d->cbwfx);
  for (const Offered& o : *offered) {
    if (o.format == f) return TRUE;
  }
  offered->push_back({f, d->szFormat});
  return TRUE;
}

BOOL CALLBACK OnTag(HACMDRIVERID, LPACMFORMATTAGDETAILSA t, DWORD_PTR list, DWORD) {
  DWORD max_size = 0;
  acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &max_size);
  std::vector<WORD> buf((max_size + 1) / 2 + 8);
  ACMFORMATDETAILSA d = {};
  d.cbStruct = sizeof d;
  d.dwFormatTag = t->dwFormatTag;
  d.pwfx = reinterpret_cast<WAVEFORMATEX*>(buf.data());
  d.cbwfx = static_cast<DWORD>(buf.size() * sizeof(WORD));
  d.pwfx->wFormatTag = static_cast<WORD>(t->dwFormatTag);
  // The formats the chooser lists under this tag.
  acmFormatEnumA(nullptr, &d, OnFormat, list, ACM_FORMATENUMF_WFORMATTAG);
  return TRUE;
}

std::string Check(const std::string& folder, const WaveFormat& format, int index) {
  CodecsWithTestDevices devices;
  FakeView view;
  view.choose_ok = true;
  view.choice = format;
  auto files = NewSystemSoundFiles();
  SndservForm form(view, devices, *files);
  form.Poke("DdeInit", "1");
  form.Poke("DdeFormat", "");
  const std::string path = folder + "\\format" + std::to_string(index) + ".wav";
  form.Poke("DdeRecord", path);
  if (!form.recording()) return "did not record: " + (view.errors.empty() ? "" : view.errors[0]);
  // 0.7 s of a 440 Hz tone at 44100 Hz, in the device's buffers.
  std::string tone;
  for (int i = 0; i < 30870; ++i) {
    const int16_t v = static_cast<int16_t>(std::lround(9000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0)));
    tone.push_back(static_cast<char>(v & 0xFF));
    tone.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  for (size_t at = 0; at < tone.size(); at += 8192) {
    const std::string piece = tone.substr(at, 8192);
    devices.fake.in->listener->InputData(reinterpret_cast<const uint8_t*>(piece.data()), piece.size());
  }
  form.Poke("DdeStop", "");
  if (!view.errors.empty()) return "an error after the recording: " + view.errors[0];
  std::unique_ptr<SoundFile> file;
  WaveInfo info;
  if (!files->OpenRead(path, &file).ok()) return "no file";
  Status s = ReadWaveHeader(*file, &info);
  file.reset();
  if (!s.ok()) return "the file does not read back: " + s.message();
  const bool fell_back = info.format == FallbackRecordingFormat() && format != FallbackRecordingFormat();
  if (info.format != format && !fell_back) return "recorded in " + Describe(info.format);
  const uint64_t ms = info.DurationMs();
  if (ms < 650 || ms > 850) return "lasts " + std::to_string(ms) + " ms";
  form.Poke("DdePlayback", path);
  if (!form.playing()) return "does not play back";
  devices.fake.Play();
  if (form.playing()) return "does not end";
  if (!view.errors.empty()) return "an error after playback: " + view.errors[0];
  const WaveFormat& out = devices.fake.out->format;
  const uint64_t played_ms = out.BytesToMs(devices.fake.out->played.size());
  if (played_ms + 100 < ms || played_ms > ms + 100) return "plays " + std::to_string(played_ms) + " ms";
  DeleteFileA(path.c_str());
  return fell_back ? "ok (falls back to PCM 22050 Hz)" : "ok";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: sndserv_formats_check.exe FOLDER\n");
    return 2;
  }
  std::vector<Offered> offered;
  ACMFORMATTAGDETAILSA t = {};
  t.cbStruct = sizeof t;
  acmFormatTagEnumA(nullptr, &t, OnTag, reinterpret_cast<DWORD_PTR>(&offered), 0);
  int failures = 0, index = 0;
  for (const Offered& o : offered) {
    const std::string result = Check(argv[1], o.format, index++);
    const bool ok = result.rfind("ok", 0) == 0;
    failures += !ok;
    std::printf("%-10s %-50s %s\n", ok ? "" : "FAIL", (Describe(o.format) + " (" + o.text + ")").c_str(), result.c_str());
  }
  std::printf("%zu formats offered, %d failed\n", offered.size(), failures);
  return failures == 0 && !offered.empty() ? 0 : 1;
}
