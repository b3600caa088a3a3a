// SessionViews: everything the program's logic needs of the windowing
// system, as references. The desktop program fills it with its Qt
// windows, morlan-batch with HeadlessViews.
#pragma once

#include "core/analyzer_view.h"
#include "core/platform.h"

namespace morlan {

// Every referenced object must outlive the Session built on it.
struct SessionViews {
  WindowOps& mainWindow;
  MessageBox& messages;
  EventPump& pump;
  Clipboard& clipboard;
  FileDialog& files;
  HelpEngine& help;
  ConfigStore& config;
  ProgramLauncher& launcher;
  AnalyzerView& decayAnalyzer;
  AnalyzerView& sternVolmerAnalyzer;
  WindowOps& graph1Window;
  DrawingSurface& graph1Surface;
  WindowOps& graph2Window;
  DrawingSurface& graph2Surface;
  WindowOps& table1Window;
  WindowOps& table2Window;
  WindowOps& settingsWindow;
};

}  // namespace morlan
