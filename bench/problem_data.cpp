// Writes the benchmark's three problems (bench_problems.h) as JSON, so that
// the side-by-side script fits exactly the same numbers with SciPy.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_problems.h"

namespace morlan::bench {
namespace {

std::string Number(double x) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

template <class Values>
std::string List(const Values& values, std::size_t from, std::size_t count) {
  std::string s = "[";
  for (std::size_t i = from; i < from + count; ++i) s += (i > from ? ", " : "") + Number(values[i]);
  return s + "]";
}

std::string Decay(std::int32_t model) {
  Worksheet ws;
  BuildDecayData(ws, model);
  const DataColumn& ref = ws.DataColumns[1];
  std::string s = "{\"model\": " + std::to_string(model);
  s += ", \"t\": " + List(ref.Time, 0, kSamples);
  s += ", \"A\": " + List(ref.A, 1, 2) + ", \"k\": " + List(ref.Rate, 1, 2);
  s += ", \"Cp\": " + Number(kProbe) + ", \"start\": " + List(kDecayStart, 1, 3);
  s += ", \"columns\": [";
  for (int c = 2; c <= kColumns; ++c) {
    const DataColumn& col = ws.DataColumns[static_cast<std::size_t>(c)];
    s += (c > 2 ? ", " : "") + std::string("{\"Q\": ") + Number(col.Qtotal) +
         ", \"logI\": " + List(col.LogI, 0, kSamples) + "}";
  }
  return s + "]}";
}

std::string SternVolmer() {
  NullView view;
  IdleEventPump pump;
  SilentMessageBox messages;
  HeadlessWindow mainWindow;
  frmSternVolmerAnalyzer sv(view, pump, messages, mainWindow);
  std::vector<double> x, y;
  PrepareSternVolmerFit(sv, &x, &y);
  return "{\"model\": 2, \"x\": " + List(x, 0, x.size()) + ", \"y\": " + List(y, 0, y.size()) +
         ", \"tau0\": " + Number(kTauZero) + ", \"Cp\": " + Number(kProbe) +
         ", \"start\": " + List(kSternVolmerStart, 1, 3) + "}";
}

}  // namespace
}  // namespace morlan::bench

int main() {
  using namespace morlan::bench;
  std::printf("{\"decay6\": %s,\n \"decay10\": %s,\n \"sv2\": %s}\n", Decay(6).c_str(), Decay(10).c_str(),
              SternVolmer().c_str());
}
