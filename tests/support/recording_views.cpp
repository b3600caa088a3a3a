#include "support/recording_views.h"

namespace morlan {

RecordingViews::RecordingViews() : RecordingViews(Options{}) {}

RecordingViews::RecordingViews(Options options) : options_(options) {}

SessionViews RecordingViews::Views() {
  return SessionViews{
      .mainWindow = mainWindow,
      .messages = options_.messages != nullptr ? *options_.messages : messages,
      .pump = pump,
      .clipboard = clipboard,
      .files = files,
      .help = help,
      .config = config,
      .launcher = launcher,
      .decayAnalyzer = decayAnalyzer,
      .sternVolmerAnalyzer = sternVolmerAnalyzer,
      .graph1Window = graph1Window,
      .graph1Surface = options_.graph1Surface != nullptr ? *options_.graph1Surface : graph1Surface,
      .graph2Window = graph2Window,
      .graph2Surface = options_.graph2Surface != nullptr ? *options_.graph2Surface : graph2Surface,
      .table1Window = table1Window,
      .table2Window = table2Window,
      .settingsWindow = settingsWindow,
  };
}

}  // namespace morlan
