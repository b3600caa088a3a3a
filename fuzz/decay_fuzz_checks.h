// The promises every decay reader keeps, checked on whatever it returns.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decays/decay_curve.h"

namespace morlan::fuzz {

[[noreturn]] inline void BrokenDecay(const char* target, const char* promise) {
  std::fprintf(stderr, "%s: %s\n", target, promise);
  std::abort();
}

inline void CheckDecayRead(const char* target, const DecayRead& read, const std::string& file) {
  if (!read.ok()) {
    if (!read.curves.empty()) BrokenDecay(target, "a refusal handed out curves");
    if (read.error.rfind(file + ": ", 0) != 0) BrokenDecay(target, "a refusal does not name the file");
    return;
  }
  if (read.curves.empty()) BrokenDecay(target, "a file was read without a curve");
  for (const DecayCurve& c : read.curves) {
    if (c.name.rfind(file + ":", 0) != 0 || c.name.size() == file.size() + 1)
      BrokenDecay(target, "a curve is not named FILE:CURVE");
    if (c.counts.empty()) BrokenDecay(target, "a curve has no channel");
    for (double y : c.counts)
      if (!std::isfinite(y) || y < 0) BrokenDecay(target, "a count is negative or not finite");
    if (c.channelWidthNs && !(std::isfinite(*c.channelWidthNs) && *c.channelWidthNs > 0))
      BrokenDecay(target, "a channel width is not a positive number");
    if (c.repetitionRateHz && !(std::isfinite(*c.repetitionRateHz) && *c.repetitionRateHz > 0))
      BrokenDecay(target, "a repetition rate is not a positive number");
  }
}

}  // namespace morlan::fuzz
