// The first fit of a process against the fits after it: prints, for one
// benchmark problem (bench_problems.h), the time of the first fit and the
// median of the next FITS (41 unless given), in seconds, as one JSON
// object. Run in a fresh process each time (bench/goals.py does); the
// median is also the time per fit that bench/side_by_side.py sets beside
// SciPy's.
//   usage: morlan_first_fit [decay6|decay10|sv2] [FITS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_problems.h"

namespace morlan::bench {
namespace {

template <class Fit>
std::string Times(const char* name, int fits, Fit&& fit) {
  std::vector<double> seconds;
  for (int i = 0; i <= fits; ++i) {
    const auto start = std::chrono::steady_clock::now();
    fit();
    seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const double first = seconds.front();
  std::vector<double> rest(seconds.begin() + 1, seconds.end());
  std::nth_element(rest.begin(), rest.begin() + fits / 2, rest.end());
  char text[160];
  std::snprintf(text, sizeof text, "\"%s\": {\"first\": %.9g, \"median\": %.9g}", name, first,
                rest[static_cast<std::size_t>(fits / 2)]);
  return text;
}

}  // namespace
}  // namespace morlan::bench

int main(int argc, char** argv) {
  using namespace morlan;
  using namespace morlan::bench;
  // One problem per process: the first fit of the process is what counts.
  const std::string which = argc > 1 ? argv[1] : "decay6";
  const int fits = argc > 2 ? std::max(1, std::atoi(argv[2])) : 41;
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  std::string line;
  if (which == "sv2") {
    frmSternVolmerAnalyzer sv{view, pump, messages, mainWindow};
    PrepareSternVolmerFit(sv);
    line = Times("sv2", fits, [&] {
      sv.setInitialParameter(3, kSternVolmerStart[1], kSternVolmerStart[2], kSternVolmerStart[3]);
      sv.GAUSSNEWTON();
    });
  } else {
    const std::int32_t model = which == "decay10" ? 10 : 6;
    Worksheet ws;
    BuildDecayData(ws, model);
    frmDecayCurveAnalyzer decay{ws, view, pump, messages, mainWindow};
    line = Times(which.c_str(), fits, [&] {
      PrepareDecayFit(decay, model);
      decay.GAUSSNEWTON();
    });
  }
  std::printf("{%s}\n", line.c_str());
  return 0;
}
