#include "sndserv/conversion.h"

#include <string>
#include <utility>

namespace sndserv {

namespace {

class PassThrough : public Converter {
 public:
  Status Convert(const uint8_t* data, size_t size, bool, std::string* out) override {
    out->append(reinterpret_cast<const char*>(data), size);
    return Status::Ok();
  }
};

class Chain : public Converter {
 public:
  Chain(std::unique_ptr<Converter> first, std::unique_ptr<Converter> second)
      : first_(std::move(first)), second_(std::move(second)) {}
  Status Convert(const uint8_t* data, size_t size, bool end, std::string* out) override {
    mid_.clear();
    Status s = first_->Convert(data, size, end, &mid_);
    if (!s.ok()) return s;
    return second_->Convert(reinterpret_cast<const uint8_t*>(mid_.data()), mid_.size(), end, out);
  }

 private:
  std::unique_ptr<Converter> first_, second_;
  std::string mid_;
};

}  // namespace

std::unique_ptr<Converter> OpenConversion(AudioDevices& devices, const WaveFormat& from, const WaveFormat& to) {
  if (from == to) return std::make_unique<PassThrough>();
  if (auto direct = devices.OpenConverter(from, to)) return direct;
  if (!from.is_pcm() || to.is_pcm()) return nullptr;
  const WaveFormat mid = PcmFormat(to.samples_per_sec, to.channels, 16);
  if (mid == from) return nullptr;
  auto first = devices.OpenConverter(from, mid);
  if (!first) return nullptr;
  auto second = devices.OpenConverter(mid, to);
  if (!second) return nullptr;
  return std::make_unique<Chain>(std::move(first), std::move(second));
}

}  // namespace sndserv
