// The Windows multimedia API behind the server's device ports: waveIn and waveOut on the wave
// mapper, ACM streams for conversions and the ACM format chooser. Device buffers come back
// as window messages to a message-only window of each device, so all sound work happens on
// the thread of the message loop.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "sndserv/ports.h"

namespace sndserv {

class Win32AudioDevices : public AudioDevices {
 public:
  std::unique_ptr<WaveInput> NewInput() override;
  std::unique_ptr<WaveOutput> NewOutput() override;
  std::unique_ptr<Converter> OpenConverter(const WaveFormat& from, const WaveFormat& to) override;
  bool SuggestPcm(const WaveFormat& format, WaveFormat* pcm) override;
};

/// The ACM format chooser; false when the user cancels or the chooser fails.
bool ChooseFormatDialog(HWND owner, const std::string& title, WaveFormat* format);

}  // namespace sndserv
