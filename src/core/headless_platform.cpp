#include "core/headless_platform.h"

#include <utility>

namespace morlan {

HeadlessWindow::HeadlessWindow(WindowRect initial, std::string caption)
    : rect_(initial), caption_(std::move(caption)) {}

void HeadlessWindow::Move(int top, int left) {
  rect_.top = top;
  rect_.left = left;
}

// The size the analyzer windows have on a screen, so that placing them
// beside the main window gives the same geometry.
HeadlessAnalyzerView::HeadlessAnalyzerView(std::string caption)
    : window_({0, 0, kAnalyzerWidth, kAnalyzerHeight}, std::move(caption)) {}

HeadlessViews::HeadlessViews(MessageBox& messages, DrawingSurface& graph1Surface,
                             DrawingSurface& graph2Surface, EventPump* pump)
    : messages_(messages),
      graph1Surface_(graph1Surface),
      graph2Surface_(graph2Surface),
      pump_(pump ? *pump : idlePump_) {}

SessionViews HeadlessViews::Views() {
  return SessionViews{
      .mainWindow = mainWindow_,
      .messages = messages_,
      .pump = pump_,
      .clipboard = clipboard_,
      .files = files_,
      .help = help_,
      .config = config_,
      .launcher = launcher_,
      .decayAnalyzer = decayAnalyzer_,
      .sternVolmerAnalyzer = sternVolmerAnalyzer_,
      .graph1Window = graph1Window_,
      .graph1Surface = graph1Surface_,
      .graph2Window = graph2Window_,
      .graph2Surface = graph2Surface_,
      .table1Window = table1Window_,
      .table2Window = table2Window_,
      .settingsWindow = settingsWindow_,
  };
}

}  // namespace morlan
