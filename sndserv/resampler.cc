#include "sndserv/resampler.h"

#include <algorithm>
#include <cmath>

#include "common/bytes.h"

namespace sndserv {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Zero crossings of the sinc on each side, and table points between two of them. With a Kaiser
// window of beta 6.8 and the cut-off at 92 % of the lower Nyquist frequency, everything above
// that frequency is at least 75 dB down and everything up to 85 % of it keeps its level within
// 0.01 dB (measured with tones from 44100 Hz to 11025 and 8000 Hz).
constexpr int kZeroCrossings = 32;
constexpr int kTablePerCrossing = 256;
constexpr double kKaiserBeta = 6.8;
constexpr double kCutoff = 0.92;  // of the lower of the two Nyquist frequencies
// Taps are computed ahead for up to this many places between two input frames.
constexpr uint64_t kMaxPhases = 1024;

// Modified Bessel function of the first kind, order 0 (its series converges fast for the
// window's arguments).
double BesselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) {
    const uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

Resampler::Resampler(uint32_t from_rate, uint32_t to_rate, uint16_t channels)
    : from_(from_rate ? from_rate : 1), to_(to_rate ? to_rate : 1), channels_(channels ? channels : 1) {
  const uint64_t g = Gcd(from_, to_);
  from_ /= g;
  to_ /= g;
  cutoff_ = kCutoff * 0.5 * std::min(1.0, static_cast<double>(to_) / static_cast<double>(from_));
  half_width_ = kZeroCrossings / (2 * cutoff_);
  const int points = kZeroCrossings * kTablePerCrossing;
  table_.resize(points + 2, 0.0f);
  const double i0_beta = BesselI0(kKaiserBeta);
  for (int i = 0; i <= points; ++i) {
    const double u = static_cast<double>(i) / kTablePerCrossing;  // in zero crossings
    const double r = u / kZeroCrossings;
    const double sinc = i == 0 ? 1.0 : std::sin(kPi * u) / (kPi * u);
    const double window = BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / i0_beta;
    table_[i] = static_cast<float>(sinc * window);
  }
  reach_ = static_cast<int64_t>(std::ceil(half_width_));
  if (to_ <= kMaxPhases) {
    const size_t taps = static_cast<size_t>(2 * reach_ + 1);
    phases_.resize(static_cast<size_t>(to_) * taps);
    for (uint64_t p = 0; p < to_; ++p) {
      const double frac = static_cast<double>(p) / static_cast<double>(to_);
      for (int64_t j = -reach_; j <= reach_; ++j) {
        phases_[p * taps + static_cast<size_t>(j + reach_)] = Kernel(frac - static_cast<double>(j));
      }
    }
  }
}

float Resampler::Kernel(double x) const {
  // An ideal low-pass at the cut-off has the response 2c sinc(2c x); the table holds the
  // windowed sinc over its argument, linearly interpolated.
  const double u = std::fabs(x) * 2 * cutoff_ * kTablePerCrossing;
  const size_t i = static_cast<size_t>(u);
  if (i + 1 >= table_.size()) return 0.0f;
  const double frac = u - static_cast<double>(i);
  return static_cast<float>(2 * cutoff_ * (table_[i] + frac * (table_[i + 1] - table_[i])));
}

Status Resampler::Convert(const uint8_t* data, size_t size, bool end, std::string* out) {
  const size_t frame = 2 * channels_;
  if (size) partial_.append(reinterpret_cast<const char*>(data), size);
  const size_t frames = partial_.size() / frame;
  talvo::ByteView v(partial_.data(), partial_.size());
  history_.reserve(history_.size() + frames * channels_);
  for (size_t i = 0; i < frames * channels_; ++i) history_.push_back(static_cast<float>(v.I16(2 * i)));
  partial_.erase(0, frames * frame);
  received_ += frames;
  if (end) partial_.clear();
  Produce(end, out);
  return Status::Ok();
}

void Resampler::Produce(bool end, std::string* out) {
  const int64_t reach = reach_;
  const uint64_t available = base_ + history_.size() / channels_;
  const size_t taps = static_cast<size_t>(2 * reach + 1);
  std::vector<float> acc(channels_);
  for (;;) {
    // Output frame k lies at input position k * from / to.
    const uint64_t num = produced_ * from_;
    const int64_t whole = static_cast<int64_t>(num / to_);
    const uint64_t phase = num % to_;
    if (end) {
      if (num >= received_ * to_) break;  // past the last input frame
    } else if (static_cast<uint64_t>(whole + reach) >= available) {
      break;  // the filter needs frames that have not come yet
    }
    std::fill(acc.begin(), acc.end(), 0.0f);
    // Frames before the first and after the last are silence.
    const int64_t first = std::max<int64_t>(whole - reach, static_cast<int64_t>(base_));
    const int64_t last = std::min<int64_t>(whole + reach, static_cast<int64_t>(available) - 1);
    const float* x = first <= last ? history_.data() + static_cast<size_t>(first - static_cast<int64_t>(base_)) * channels_
                                   : nullptr;
    if (!x) {
      // Past the last frame at the end: silence.
    } else if (!phases_.empty()) {
      const float* h = &phases_[phase * taps + static_cast<size_t>(first - whole + reach)];
      for (int64_t i = first; i <= last; ++i, ++h, x += channels_) {
        for (size_t c = 0; c < channels_; ++c) acc[c] += *h * x[c];
      }
    } else {
      const double t = static_cast<double>(whole) + static_cast<double>(phase) / static_cast<double>(to_);
      for (int64_t i = first; i <= last; ++i, x += channels_) {
        const float k = Kernel(t - static_cast<double>(i));
        for (size_t c = 0; c < channels_; ++c) acc[c] += k * x[c];
      }
    }
    for (size_t c = 0; c < channels_; ++c) {
      const long s = std::lround(std::clamp(acc[c], -32768.0f, 32767.0f));
      talvo::PutU16(out, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
    ++produced_;
  }
  // Frames no later output reaches are dropped (now and then, so the copy stays cheap).
  const uint64_t next = produced_ * from_ / to_;
  const uint64_t keep_from = next > static_cast<uint64_t>(reach) + 1 ? next - static_cast<uint64_t>(reach) - 1 : 0;
  if (keep_from > base_ && (keep_from - base_) * channels_ * 2 >= history_.size()) {
    const size_t drop = static_cast<size_t>(std::min<uint64_t>(keep_from - base_, history_.size() / channels_));
    history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(drop * channels_));
    base_ += drop;
  }
  if (end) {
    history_.clear();
    base_ = received_;
  }
}

}  // namespace sndserv
