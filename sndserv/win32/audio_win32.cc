/*
 * Connects the server's device ports to the Windows multimedia API. A WaveFormat is serialized
 * into a word-aligned WAVEFORMATEX before it goes to waveIn, waveOut or ACM, and formats the
 * system fills in are read back by byte offset. Each input or output device owns a message-only
 * window: the device posts its buffer messages there, and the window forwards them to Deliver or
 * Done on the thread of the message loop. Input buffers are prepared once and cycle through an
 * ordered queue, while output buffers move between a free list and a queue and are prepared on
 * each write. Converters wrap one ACM stream in a BlockStream, and the format chooser is centred
 * by a one-shot CBT hook.
 */
#include "sndserv/win32/audio_win32.h"

#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstring>
#include <deque>
#include <vector>

#include "common/bytes.h"
#include "sndserv/block_stream.h"

namespace sndserv {

namespace {

// A WAVEFORMATEX with its extra bytes, built from the format's bytes (never the other way
// round by casting).
class FormatBlock {
 public:
  // The word count is the byte count halved and rounded up, plus one zeroed spare word: 18 bytes
  // give 10 words. If the bytes stop at offset 16, the spare word reads as a cbSize of 0.
  explicit FormatBlock(const WaveFormat& f) {
    const std::string bytes = f.Serialize();
    words_.resize((bytes.size() + 1) / 2 + 1);
    std::memcpy(words_.data(), bytes.data(), bytes.size());
  }
  // The pointer lives only as long as this object, so each caller keeps the FormatBlock alive
  // across the API call that reads it.
  WAVEFORMATEX* get() { return reinterpret_cast<WAVEFORMATEX*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

// Reads a WAVEFORMATEX that the system filled in, within the `size` bytes of its buffer.
WaveFormat FromBytes(const void* p, size_t size) {
  talvo::ByteView v(p, size);
  WaveFormat f;
  f.tag = v.U16(0);
  f.channels = v.U16(2);
  f.samples_per_sec = v.U32(4);
  f.avg_bytes_per_sec = v.U32(8);
  f.block_align = v.U16(12);
  f.bits_per_sample = v.U16(14);
  // A PCM format's cbSize is ignored, and extra bytes are read only when the buffer holds the two
  // cbSize bytes, which also guarantees size >= 18.
  if (f.tag != kFormatPcm && v.Has(16, 2)) {
    size_t extra = v.U16(16);
    // A cbSize larger than the buffer is cut to the bytes present: a 128-byte buffer claiming 200
    // yields 110 extra bytes.
    if (extra > size - 18) extra = size - 18;
    f.extra.assign(static_cast<const char*>(p) + 18, extra);
  }
  return f;
}

Status WaveInError(MMRESULT r) {
  char text[MAXERRORLENGTH] = {};
  waveInGetErrorTextA(r, text, sizeof text);
  // Falls back to the numeric code when the system gives no text.
  return Status::Error(text[0] ? text : "wave input error " + std::to_string(r));
}

Status WaveOutError(MMRESULT r) {
  char text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextA(r, text, sizeof text);
  return Status::Error(text[0] ? text : "wave output error " + std::to_string(r));
}

// A message-only window that passes the device messages to its owner.
class DeviceWindow {
 public:
  using Handler = void (*)(void* owner, UINT msg, WPARAM wp, LPARAM lp);
  DeviceWindow(void* owner, Handler handler) : owner_(owner), handler_(handler) {}
  ~DeviceWindow() {
    if (hwnd_) DestroyWindow(hwnd_);
  }
  // The class is registered once per process; if registration fails, `registered` stays false and
  // the next Create tries again.
  bool Create() {
    static const char kClass[] = "SndservDeviceWindow";
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = &DeviceWindow::Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = kClass;
      registered = RegisterClassA(&wc) != 0;
    }
    hwnd_ = CreateWindowExA(0, kClass, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    // A message that arrives before the pointer is stored finds null in Proc and goes to
    // DefWindowProc.
    if (hwnd_) SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return hwnd_ != nullptr;
  }
  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<DeviceWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // This range spans the six waveOut and waveIn open, close, done and data messages.
    if (self && msg >= MM_WOM_OPEN && msg <= MM_WIM_DATA) {
      self->handler_(self->owner_, msg, wp, lp);
      return 0;
    }
    return DefWindowProcA(hwnd, msg, wp, lp);
  }
  void* owner_;
  Handler handler_;
  HWND hwnd_ = nullptr;
};

// hdr.lpData points into data, so neither this vector nor the vector of Buffers may reallocate
// while the device holds the header.
struct Buffer {
  WAVEHDR hdr = {};
  std::vector<char> data;
  bool prepared = false;
};

class Win32WaveInput : public WaveInput {
 public:
  // Clearing the shared flag tells a Deliver further up the stack, one whose listener destroyed
  // this object, not to touch members.
  ~Win32WaveInput() override {
    *alive_ = false;
    Close();
  }

  // Opening again first closes any earlier device, with its buffers and window.
  Status Open(const WaveFormat& format, int buffers, size_t buffer_bytes, InputListener* listener) override {
    Close();
    listener_ = listener;
    window_ = std::make_unique<DeviceWindow>(this, &Win32WaveInput::OnMessage);
    if (!window_->Create()) return Status::Error("cannot create the device window");
    FormatBlock wfx(format);
    // CALLBACK_WINDOW makes the driver post MM_WIM_* messages to the device window instead of
    // calling back on its own thread.
    MMRESULT r = waveInOpen(&hwi_, WAVE_MAPPER, wfx.get(), reinterpret_cast<DWORD_PTR>(window_->hwnd()), 0,
                            CALLBACK_WINDOW);
    if (r != MMSYSERR_NOERROR) {
      hwi_ = nullptr;
      window_.reset();
      return WaveInError(r);
    }
    // All buffers are prepared here and stay prepared until Close unprepares them; Start and
    // Deliver only add them.
    buffers_.resize(static_cast<size_t>(buffers));
    for (Buffer& b : buffers_) {
      b.data.resize(buffer_bytes);
      b.hdr.lpData = b.data.data();
      b.hdr.dwBufferLength = static_cast<DWORD>(buffer_bytes);
      r = waveInPrepareHeader(hwi_, &b.hdr, sizeof b.hdr);
      if (r != MMSYSERR_NOERROR) {
        Close();
        return WaveInError(r);
      }
      b.prepared = true;
    }
    return Status::Ok();
  }

  Status Start() override {
    if (!hwi_) return Status::Error("the input device is not open");
    // queue_ records buffer indices in the order they were handed to the device, the order in
    // which Deliver expects them back. If an add fails part-way, the earlier buffers stay queued
    // and running_ stays false.
    queue_.clear();
    captured_ = 0;
    for (size_t i = 0; i < buffers_.size(); ++i) {
      MMRESULT r = waveInAddBuffer(hwi_, &buffers_[i].hdr, sizeof(WAVEHDR));
      if (r != MMSYSERR_NOERROR) return WaveInError(r);
      queue_.push_back(i);
    }
    MMRESULT r = waveInStart(hwi_);
    if (r != MMSYSERR_NOERROR) return WaveInError(r);
    running_ = true;
    return Status::Ok();
  }

  void Stop() override {
    if (!hwi_ || !running_) return;
    // running_ is cleared before the reset so that Deliver passes on the partly filled buffers
    // without queuing them again.
    running_ = false;
    waveInStop(hwi_);
    waveInReset(hwi_);  // every buffer comes back marked done
    Deliver();
  }

  // The reset returns every queued buffer first, so the headers can be unprepared before the
  // device closes.
  void Close() override {
    running_ = false;
    if (hwi_) {
      waveInReset(hwi_);
      for (Buffer& b : buffers_) {
        if (b.prepared) waveInUnprepareHeader(hwi_, &b.hdr, sizeof b.hdr);
      }
      waveInClose(hwi_);
      hwi_ = nullptr;
    }
    buffers_.clear();
    queue_.clear();
    window_.reset();  // messages still queued for it go with it
  }

  uint64_t PositionBytes() override {
    if (hwi_) {
      MMTIME t = {};
      t.wType = TIME_BYTES;
      // The driver may answer in a different time format; in that case the bytes counted by
      // Deliver are used instead.
      if (waveInGetPosition(hwi_, &t, sizeof t) == MMSYSERR_NOERROR && t.wType == TIME_BYTES) return t.u.cb;
    }
    return captured_;
  }

 private:
  static void OnMessage(void* owner, UINT msg, WPARAM, LPARAM) {
    auto* self = static_cast<Win32WaveInput*>(owner);
    // Data messages are ignored once stopped, because Stop delivers the returned buffers itself.
    if (msg == MM_WIM_DATA && self->running_) self->Deliver();
  }

  // Hands the filled buffers on in the order they were queued, and queues them again while
  // recording goes on. The listener may stop, close or destroy this device meanwhile.
  void Deliver() {
    // The local copy keeps the flag readable even after the listener has destroyed this object.
    std::shared_ptr<bool> alive = alive_;
    // Stops at the first buffer not yet done, so data always leaves in capture order.
    while (!queue_.empty() && (buffers_[queue_.front()].hdr.dwFlags & WHDR_DONE)) {
      const size_t i = queue_.front();
      queue_.pop_front();
      WAVEHDR& h = buffers_[i].hdr;
      const DWORD n = h.dwBytesRecorded;
      captured_ += n;
      if (n > 0 && listener_) {
        listener_->InputData(reinterpret_cast<const uint8_t*>(h.lpData), n);
        if (!*alive || !hwi_) return;
      }
      // A listener that stopped recording during InputData leaves this buffer out of the queue.
      if (running_) {
        MMRESULT r = waveInAddBuffer(hwi_, &h, sizeof h);
        if (r != MMSYSERR_NOERROR) {
          running_ = false;
          // A failed re-add ends the recording; that buffer is dropped from the queue.
          if (listener_) listener_->InputFailed(WaveInError(r).message());
          return;
        }
        queue_.push_back(i);
      }
    }
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  InputListener* listener_ = nullptr;
  std::unique_ptr<DeviceWindow> window_;
  HWAVEIN hwi_ = nullptr;
  std::vector<Buffer> buffers_;
  std::deque<size_t> queue_;
  bool running_ = false;
  uint64_t captured_ = 0;
};

class Win32WaveOutput : public WaveOutput {
 public:
  ~Win32WaveOutput() override {
    *alive_ = false;
    Close();
  }

  Status Open(const WaveFormat& format, int buffers, size_t buffer_bytes, OutputListener* listener) override {
    Close();
    listener_ = listener;
    window_ = std::make_unique<DeviceWindow>(this, &Win32WaveOutput::OnMessage);
    if (!window_->Create()) return Status::Error("cannot create the device window");
    FormatBlock wfx(format);
    MMRESULT r = waveOutOpen(&hwo_, WAVE_MAPPER, wfx.get(), reinterpret_cast<DWORD_PTR>(window_->hwnd()), 0,
                             CALLBACK_WINDOW);
    if (r != MMSYSERR_NOERROR) {
      hwo_ = nullptr;
      window_.reset();
      return WaveOutError(r);
    }
    // The device starts paused, so Writes fill its queue without playing until Start.
    waveOutPause(hwo_);
    buffers_.resize(static_cast<size_t>(buffers));
    for (Buffer& b : buffers_) b.data.resize(buffer_bytes);
    free_.clear();
    for (size_t i = 0; i < buffers_.size(); ++i) free_.push_back(i);
    played_ = 0;
    return Status::Ok();
  }

  Status Write(const uint8_t* data, size_t size) override {
    // Data larger than the next free buffer is refused, and so is a write with no free buffer.
    // Nothing is queued in either case.
    if (!hwo_ || free_.empty() || size > buffers_[free_.front()].data.size()) return Status::Error("no free buffer");
    const size_t i = free_.front();
    Buffer& b = buffers_[i];
    std::memcpy(b.data.data(), data, size);
    // The header is cleared because the previous use left its flags and lengths behind.
    b.hdr = WAVEHDR{};
    b.hdr.lpData = b.data.data();
    b.hdr.dwBufferLength = static_cast<DWORD>(size);
    MMRESULT r = waveOutPrepareHeader(hwo_, &b.hdr, sizeof b.hdr);
    // When prepare or write fails, the buffer index stays at the front of free_ for the next
    // Write.
    if (r != MMSYSERR_NOERROR) return WaveOutError(r);
    b.prepared = true;
    r = waveOutWrite(hwo_, &b.hdr, sizeof b.hdr);
    if (r != MMSYSERR_NOERROR) {
      waveOutUnprepareHeader(hwo_, &b.hdr, sizeof b.hdr);
      b.prepared = false;
      return WaveOutError(r);
    }
    free_.pop_front();
    queue_.push_back(i);
    return Status::Ok();
  }

  // Counts buffers that were written but not yet released by Done or Stop.
  int Queued() override { return static_cast<int>(queue_.size()); }

  Status Start() override {
    if (!hwo_) return Status::Error("the output device is not open");
    MMRESULT r = waveOutRestart(hwo_);
    return r == MMSYSERR_NOERROR ? Status::Ok() : WaveOutError(r);
  }

  void Stop() override {
    if (!hwo_) return;
    // The reset returns every buffer, and each one is released without telling the listener.
    waveOutReset(hwo_);
    while (!queue_.empty()) Release();
  }

  void Close() override {
    if (hwo_) {
      Stop();
      waveOutClose(hwo_);
      hwo_ = nullptr;
    }
    buffers_.clear();
    free_.clear();
    queue_.clear();
    window_.reset();
  }

  uint64_t PositionBytes() override {
    if (hwo_) {
      MMTIME t = {};
      t.wType = TIME_BYTES;
      if (waveOutGetPosition(hwo_, &t, sizeof t) == MMSYSERR_NOERROR && t.wType == TIME_BYTES) return t.u.cb;
    }
    return played_;
  }

 private:
  // Only MM_WOM_DONE matters here; it is handled whether or not the device was started.
  static void OnMessage(void* owner, UINT msg, WPARAM, LPARAM) {
    auto* self = static_cast<Win32WaveOutput*>(owner);
    if (msg == MM_WOM_DONE) self->Done();
  }

  void Release() {
    const size_t i = queue_.front();
    queue_.pop_front();
    Buffer& b = buffers_[i];
    if (b.prepared) waveOutUnprepareHeader(hwo_, &b.hdr, sizeof b.hdr);
    b.prepared = false;
    // played_ grows by the whole length of each released buffer: three 4096-byte buffers add
    // 12288.
    played_ += b.hdr.dwBufferLength;
    free_.push_back(i);
  }

  // Frees the played buffers in order and tells the listener of each; it may write more,
  // stop, close or destroy this device meanwhile.
  void Done() {
    std::shared_ptr<bool> alive = alive_;
    // hwo_ is checked on every round because BufferDone may close the device.
    while (hwo_ && !queue_.empty() && (buffers_[queue_.front()].hdr.dwFlags & WHDR_DONE)) {
      Release();
      if (listener_) {
        listener_->BufferDone();
        if (!*alive) return;
      }
    }
  }

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  OutputListener* listener_ = nullptr;
  std::unique_ptr<DeviceWindow> window_;
  HWAVEOUT hwo_ = nullptr;
  std::vector<Buffer> buffers_;
  std::deque<size_t> free_, queue_;
  uint64_t played_ = 0;
};

// One ACM stream; BlockStream decides what it is given.
class AcmCodec : public StreamCodec {
 public:
  explicit AcmCodec(HACMSTREAM has) : has_(has) {}
  // The stream handle passed in is owned here and closed on destruction.
  ~AcmCodec() override { acmStreamClose(has_, 0); }

  Status Run(const uint8_t* data, size_t n, bool end, std::string* out, size_t* used) override {
    DWORD dst_size = 0;
    // ACM estimates the output size for n source bytes. When it cannot, 16 bytes per input byte
    // plus 4096 are assumed: n = 1000 gives 20096, and 24192 after the margin below.
    if (acmStreamSize(has_, static_cast<DWORD>(n), &dst_size, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR) {
      dst_size = static_cast<DWORD>(n * 16 + 4096);
    }
    dst_size += 4096;
    // The stream's buffers are kept for the next piece: a recording converts every few ms.
    src_.assign(data, data + n);
    // dst_ only grows, so a later smaller piece reuses it.
    if (dst_.size() < dst_size) dst_.resize(dst_size);
    ACMSTREAMHEADER h = {};
    h.cbStruct = sizeof h;
    h.pbSrc = src_.data();
    h.cbSrcLength = static_cast<DWORD>(n);
    h.pbDst = dst_.data();
    h.cbDstLength = dst_size;
    MMRESULT r = acmStreamPrepareHeader(has_, &h, 0);
    if (r != MMSYSERR_NOERROR) return Status::Error("ACM prepare failed (" + std::to_string(r) + ")");
    // On the last piece END flushes the stream. Otherwise BLOCKALIGN converts whole source blocks
    // only, and *used tells the caller how many bytes were taken.
    r = acmStreamConvert(has_, &h, end ? ACM_STREAMCONVERTF_END : ACM_STREAMCONVERTF_BLOCKALIGN);
    acmStreamUnprepareHeader(has_, &h, 0);
    if (r != MMSYSERR_NOERROR) return Status::Error("ACM conversion failed (" + std::to_string(r) + ")");
    out->append(reinterpret_cast<const char*>(dst_.data()), h.cbDstLengthUsed);
    *used = h.cbSrcLengthUsed;
    return Status::Ok();
  }

 private:
  HACMSTREAM has_;
  std::vector<BYTE> src_, dst_;
};

}  // namespace

std::unique_ptr<WaveInput> Win32AudioDevices::NewInput() { return std::make_unique<Win32WaveInput>(); }

std::unique_ptr<WaveOutput> Win32AudioDevices::NewOutput() { return std::make_unique<Win32WaveOutput>(); }

std::unique_ptr<Converter> Win32AudioDevices::OpenConverter(const WaveFormat& from, const WaveFormat& to) {
  FormatBlock src(from), dst(to);
  HACMSTREAM has = nullptr;
  // Returns null when no ACM driver converts between the two formats; NONREALTIME also admits
  // drivers that cannot keep real time.
  if (acmStreamOpen(&has, nullptr, src.get(), dst.get(), nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
      MMSYSERR_NOERROR) {
    return nullptr;
  }
  return std::make_unique<BlockStream>(std::make_unique<AcmCodec>(has), from, to);
}

bool Win32AudioDevices::SuggestPcm(const WaveFormat& format, WaveFormat* pcm) {
  FormatBlock src(format);
  // 64 words give a 128-byte, word-aligned buffer for the suggested format.
  std::vector<WORD> buf(64);
  auto* dst = reinterpret_cast<WAVEFORMATEX*>(buf.data());
  // With ACM_FORMATSUGGESTF_WFORMATTAG, ACM only suggests formats that have the tag already set in
  // dst.
  dst->wFormatTag = WAVE_FORMAT_PCM;
  if (acmFormatSuggest(nullptr, src.get(), dst, static_cast<DWORD>(buf.size() * sizeof(WORD)),
                       ACM_FORMATSUGGESTF_WFORMATTAG) != MMSYSERR_NOERROR) {
    return false;
  }
  *pcm = FromBytes(buf.data(), buf.size() * sizeof(WORD));
  // Only PCM with a nonzero block_align is accepted, so callers can divide by it.
  return pcm->is_pcm() && pcm->block_align != 0;
}

namespace {

// The chooser comes up where the system places it beside its owner, which is the program's
// tiny window in the corner of the screen: it is moved to the middle of the work area as it
// is activated the first time.
HHOOK g_centre_hook = nullptr;

LRESULT CALLBACK CentreChooser(int code, WPARAM wp, LPARAM lp) {
  // For HCBT_ACTIVATE, wp is the window about to be activated; "#32770" is the class of system
  // dialogs.
  if (code == HCBT_ACTIVATE) {
    HWND w = reinterpret_cast<HWND>(wp);
    char cls[16] = "";
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) {
      RECT r;
      GetWindowRect(w, &r);
      MONITORINFO mi = {};
      mi.cbSize = sizeof mi;
      if (GetMonitorInfoA(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &mi)) {
        const RECT& work = mi.rcWork;
        // Centres within the monitor's work area: a 400-pixel dialog in a work area from 0 to 1920
        // gets x = 760.
        int x = work.left + ((work.right - work.left) - (r.right - r.left)) / 2;
        int y = work.top + ((work.bottom - work.top) - (r.bottom - r.top)) / 2;
        // y is clamped so a dialog taller than the work area keeps its title bar on screen; x is
        // not clamped.
        SetWindowPos(w, nullptr, x, y < work.top ? work.top : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // The hook removes itself after the first dialog and clears the global first, so
      // ChooseFormatDialog does not unhook it a second time.
      HHOOK hook = g_centre_hook;
      g_centre_hook = nullptr;
      UnhookWindowsHookEx(hook);
      return CallNextHookEx(nullptr, code, wp, lp);
    }
  }
  return CallNextHookEx(g_centre_hook, code, wp, lp);
}

}  // namespace

bool ChooseFormatDialog(HWND owner, const std::string& title, WaveFormat* format) {
  DWORD max_size = 0;
  // The buffer holds at least 64 bytes and at least ACM's largest format size, so any format the
  // chooser returns fits.
  if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &max_size) != MMSYSERR_NOERROR || max_size < 64) max_size = 64;
  const std::string current = format->Serialize();
  if (max_size < current.size()) max_size = static_cast<DWORD>(current.size());
  // As in FormatBlock, the byte count is rounded up to words plus a spare word, which keeps the
  // buffer word-aligned and zero-padded.
  std::vector<WORD> buf((max_size + 1) / 2 + 1);
  std::memcpy(buf.data(), current.data(), current.size());
  ACMFORMATCHOOSEA c = {};
  c.cbStruct = sizeof c;
  // INITTOWFXSTRUCT opens the chooser on the current format.
  c.fdwStyle = ACMFORMATCHOOSE_STYLEF_INITTOWFXSTRUCT;
  c.hwndOwner = owner;
  c.pwfx = reinterpret_cast<WAVEFORMATEX*>(buf.data());
  c.cbwfx = max_size;
  c.pszTitle = title.c_str();
  // The hook is installed for this thread only, just before the modal chooser runs.
  g_centre_hook = SetWindowsHookExA(WH_CBT, CentreChooser, nullptr, GetCurrentThreadId());
  MMRESULT chosen_ok = acmFormatChooseA(&c);
  // If no dialog was activated, the hook is still installed and is removed here.
  if (g_centre_hook) {
    UnhookWindowsHookEx(g_centre_hook);
    g_centre_hook = nullptr;
  }
  if (chosen_ok != MMSYSERR_NOERROR) return false;
  WaveFormat chosen = FromBytes(buf.data(), max_size);
  // On any false return *format is left unchanged; a chosen format with tag 0 or block_align 0
  // counts as no choice.
  if (chosen.tag == 0 || chosen.block_align == 0) return false;
  *format = chosen;
  return true;
}

}  // namespace sndserv
