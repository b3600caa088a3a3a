// A measured decay histogram (TCSPC) as a reader hands it over, and what a
// reader gives back: the curves of one file, or why it could not read them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace morlan {

struct DecayCurve {
  std::string name;    // FILE:COLUMN (a header name, a column number, a block or curve index)
  std::string number;  // selects it too: its 1-based column number, block number or 0-based curve index
  std::vector<double> counts;  // one per channel, finite and not negative; non-integer for a scaled IRF
  std::optional<double> channelWidthNs;    // ns per channel, when the file says it
  std::optional<double> repetitionRateHz;  // excitation pulses per second, when the file says it
};

struct DecayRead {
  std::vector<DecayCurve> curves;  // at least one unless `error` is set
  // Names the file, the line or byte and what was expected; empty when read.
  std::string error;
  bool ok() const { return error.empty(); }
};

// A refusal: "FILE: WHERE: WHAT" (WHERE a line or byte, or nothing).
DecayRead DecayRefusal(const std::string& file, const std::string& where, const std::string& what);

}  // namespace morlan
