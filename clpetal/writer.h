// Writes the class model file: the template's fragments with the model's values between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "clpetal/model.h"
#include "clpetal/template.h"
#include "common/filesystem.h"
#include "common/status.h"

namespace talvo::clpetal {

/// Counters that live as long as the loaded library.
struct Counters {
  int64_t view = 0;
  int64_t attribute = 1500000000;
  int64_t operation = 1600000000;
  int64_t diagram = 1700000000;
};

/// Models of this many objects or more are written in two parts at once: the diagram entries
/// on a thread of their own, the rest here.
constexpr size_t kObjectsForTwoParts = 20000;

/// The whole file text (line breaks as LF). Stores view numbers in the model's objects.
std::string WriteModelText(Model& model, const Template& tpl, Counters& counters,
                           size_t objects_for_two_parts = kObjectsForTwoParts);

/// The file written in text mode (every LF as CR LF) through `file`, piece by piece. Stores
/// view numbers in the model's objects. The first failed piece ends the writing; its status.
Status WriteModelFile(Model& model, const Template& tpl, Counters& counters, FileWriter& file,
                      size_t objects_for_two_parts = kObjectsForTwoParts);

}  // namespace talvo::clpetal
