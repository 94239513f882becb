// Captures of the exporter's message stream for tests, the sample run and the benchmark: a
// hand-made business model, and synthetic models of any size.
#pragma once

#include <cstdint>
#include <string>

namespace capgen {

/// "Nordwind Trading", a small sales and distribution model: business processes with task
/// details under them, an organisational diagram, data and class diagrams, names with their
/// definitions and references, a model description and presentation diagrams.
std::string SampleCapture();

struct SyntheticSize {
  int32_t names = 100000;
  int32_t defrefs = 500000;
  int32_t diagrams = 20000;
  uint32_t seed = 1;
};

/// A model of the given size with a plausible shape: a diagram tree whose parents come first,
/// names spread over the diagrams, repeated occurrences that merge.
std::string SyntheticCapture(const SyntheticSize& size);

}  // namespace capgen
