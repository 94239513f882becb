// libFuzzer target over what DDE clients send: any sequence of pokes of the topic's items (and
// of names that are none), interleaved with sound captured and buffers played by the fake
// devices, against files in memory that hold a recording or any bytes. The server must stay
// consistent: a request is answered or refused, a recording or a playback runs on an open
// device, and whatever it recorded reads back as a WAVE file.
//
// Input: a sequence of steps, each a byte of kind and a byte of length (two bytes, low first,
// for kind 10), then that many bytes:
//   kind % 12 = 0..6  poke the item kItems[kind % 12] with the bytes as text
//               7     poke an item whose name is the bytes
//               8     capture (length * 64) bytes of sound
//               9     play `length` queued buffers
//               10    the bytes become the file "any.wav"
//               11    the format chooser answers OK (length odd) or Cancel, with a format of
//                     the rate 8000 * (length % 6 + 1)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "sndserv/fakes.h"
#include "sndserv/sndserv_form.h"
#include "sndserv/wave_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace sndserv;
  FakeView view;
  FakeDevices dev;
  MemorySoundFiles files;
  {
    // A short recording to play: 200 ms of 11025 Hz PCM.
    std::unique_ptr<SoundFile> file;
    Check(files.Create("sunduks.wav", &file).ok());
    WaveWriter w;
    Check(w.Begin(file.get(), PcmFormat(11025)).ok());
    std::string sound(PcmFormat(11025).MsToBytes(200), '\0');
    for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<char>(i * 7);
    Check(w.Append(sound.data(), sound.size()).ok());
    Check(w.Finish().ok());
  }
  files.disk_limit = 1 << 20;
  {
    SndservForm form(view, dev, files);
    form.FormCreate();
    size_t i = 0;
    while (i + 2 <= size) {
      const uint8_t kind = data[i] % 12;
      size_t length = data[i + 1];
      size_t head = 2;
      if (kind == 10 && i + 3 <= size) length |= static_cast<size_t>(data[i + 2]) << 8, head = 3;
      const size_t take = length < size - i - head ? length : size - i - head;
      const std::string text(reinterpret_cast<const char*>(data + i + head), take);
      i += head + take;
      if (kind < 7) {
        Check(form.Poke(kItems[kind].name, text));
        std::string now;
        Check(form.ItemText(kItems[kind].name, &now));
      } else if (kind == 7) {
        (void)form.Poke(text, text);
      } else if (kind == 8) {
        if (dev.in->started && dev.in->listener != nullptr) dev.Capture(length * 64);
      } else if (kind == 9) {
        if (dev.out->started && dev.out->listener != nullptr) dev.Play(static_cast<int>(length));
      } else if (kind == 10) {
        files.files["any.wav"] = std::make_shared<std::string>(text);
      } else {
        view.choose_ok = length & 1;
        view.choice = PcmFormat(8000 * static_cast<uint32_t>(length % 6 + 1));
      }
      Check(!form.recording() || dev.in->open);
      Check(!form.playing() || dev.out->open);
      (void)form.Position();
    }
    form.FormClose();
    Check(!form.recording() && !form.playing());
  }
  // Every file the server wrote and closed is a WAVE file that reads back.
  for (const auto& [path, bytes] : files.files) {
    if (path == "sunduks.wav" || path == "any.wav") continue;
    std::unique_ptr<SoundFile> file;
    Check(files.OpenRead(path, &file).ok());
    WaveInfo info;
    Check(ReadWaveHeader(*file, &info).ok());
  }
  return 0;
}
