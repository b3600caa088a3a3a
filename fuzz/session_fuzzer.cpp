// Opens arbitrary bytes as a document, runs the five analysis commands on
// it, saves, opens the saved file in a fresh session and requires the same
// document state. Besides crashes, hangs and undefined behaviour this checks
// that a save the program reports as done can always be opened again and
// holds what was saved.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/headless_platform.h"
#include "core/number_text.h"
#include "document/document.h"
#include "fuzz_support.h"
#include "workflows/session.h"

namespace {

// Iterations above this would only make each input slower.
constexpr double kMostIterations = 3;

struct Run {
  morlan::fuzz::CountingMessageBox messages;
  morlan::fuzz::NullSurface graph1, graph2;
  morlan::HeadlessViews views{messages, graph1, graph2};
  morlan::Session session{views.Views()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = morlan::fuzz::ScratchFile("session_fuzzer-in");
  const std::string saved = morlan::fuzz::ScratchFile("session_fuzzer-out");
  if (!morlan::fuzz::WriteFile(input, data, size)) return 0;

  Run first;
  morlan::Session& s = first.session;
  const bool opened = s.OpenDocument(input);
  std::remove(input.c_str());
  if (!opened) return 0;
  morlan::Panel& panel = s.ws.panel;
  if (!(morlan::LeadingNumber(panel.Text(morlan::PanelField::Iteration)) <= kMostIterations))
    panel.SetText(morlan::PanelField::Iteration, "3");
  s.mnuNormalization_Click();
  s.mnuDecayCurveAnalysis_Click();
  s.mnuCalcDecayCurve_Click();
  s.mnuSternVolmerAnalysis_Click();
  s.mnuCalcSternVolmer_Click();

  // A refused save says why and leaves nothing behind.
  const std::size_t shown = first.messages.count;
  if (!s.SaveDocument(saved)) {
    if (first.messages.count == shown)
      morlan::fuzz::Broken("session_fuzzer", "a refused save gave no reason");
    if (std::ifstream(saved)) morlan::fuzz::Broken("session_fuzzer", "a refused save left a file");
    return 0;
  }
  Run second;
  const bool reopened = second.session.OpenDocument(saved);
  std::remove(saved.c_str());
  if (!reopened) morlan::fuzz::Broken("session_fuzzer", "a saved document does not open");
  if (morlan::WriteDocument(second.session.ws) != morlan::WriteDocument(s.ws))
    morlan::fuzz::Broken("session_fuzzer", "a saved document opens to another state");
  return 0;
}
