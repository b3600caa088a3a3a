// RecordingViews: recording implementations of everything a Session needs
// of the windowing system, for the tests. Windows keep their geometry and
// visibility, message boxes are recorded, the clipboard is a string, file
// dialogs answer as scripted, there is no help engine, configuration store
// or launcher, and the plot surfaces record their drawing calls (or are
// given from outside, for instance to render the plots into images).
#pragma once

#include "core/session_views.h"
#include "support/recording_platform.h"

namespace morlan {

class RecordingViews {
 public:
  // Surfaces and a message box given here are used instead of the owned
  // ones; they must outlive this object and every Session built on it.
  struct Options {
    DrawingSurface* graph1Surface = nullptr;
    DrawingSurface* graph2Surface = nullptr;
    MessageBox* messages = nullptr;
  };

  RecordingViews();
  explicit RecordingViews(Options options);
  RecordingViews(const RecordingViews&) = delete;
  RecordingViews& operator=(const RecordingViews&) = delete;

  SessionViews Views();

  // The main window and the settings dialog start with a usable size, so
  // that their SetSize (which does nothing for a minimised window) works.
  RecordingWindow mainWindow{{0, 0, 8160, 9750}, "Morlan"};
  RecordingMessageBox messages;
  RecordingEventPump pump;
  MemoryClipboard clipboard;
  ScriptedFileDialog files;
  NoHelpEngine help;
  EmptyConfigStore config;
  NullLauncher launcher;
  RecordingAnalyzerView decayAnalyzer{"DecayCurveAnalyzer"};
  RecordingAnalyzerView sternVolmerAnalyzer{"Stern-Volmer Analyzer"};
  RecordingWindow graph1Window{{}, "Graph"};
  RecordingSurface graph1Surface;
  RecordingWindow graph2Window{{}, "Graph"};
  RecordingSurface graph2Surface;
  RecordingWindow table1Window{{}, "SpreadSheet1"};
  RecordingWindow table2Window{{}, "SpreadSheet1"};
  RecordingWindow settingsWindow{{0, 0, 3645, 5085}, "Output Settings"};

 private:
  Options options_;
};

}  // namespace morlan
