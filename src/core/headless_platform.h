// Headless implementations of the platform interfaces, for a program that
// runs without a display (morlan-batch) and for the services this system
// does not have (a configuration store, a help engine, a launcher). Windows
// keep their geometry, caption and visibility so that the logic's placing
// rules behave as on a screen; nothing is drawn and nobody is asked.
#pragma once

#include <optional>
#include <string>

#include "core/analyzer_view.h"
#include "core/platform.h"
#include "core/session_views.h"

namespace morlan {

// A window without a frame: the inner size equals the outer size.
class HeadlessWindow : public WindowOps {
 public:
  explicit HeadlessWindow(WindowRect initial = {}, std::string caption = {});
  void SetOuterRect(const WindowRect& rect) override { rect_ = rect; }
  void Move(int top, int left) override;
  WindowRect OuterRect() const override { return rect_; }
  int InnerWidth() const override { return rect_.width; }
  int InnerHeight() const override { return rect_.height; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool IsVisible() const override { return visible_; }
  void Focus() override {}
  void SetCaption(const std::string& caption) override { caption_ = caption; }
  std::string Caption() const override { return caption_; }

 private:
  WindowRect rect_;
  bool visible_ = false;
  std::string caption_;
};

// No user-interface events ever wait.
class IdleEventPump : public EventPump {
 public:
  void ProcessPendingEvents() override {}
};

class IgnoredProgressBar : public ProgressBar {
 public:
  void SetRange(double, double) override {}
  void SetValue(double) override {}
};

// The program's own clipboard: what was copied can be pasted back.
class TextClipboard : public Clipboard {
 public:
  void Clear() override { text_.clear(); }
  void SetText(const std::string& text) override { text_ = text; }
  std::string GetText() const override { return text_; }

 private:
  std::string text_;
};

// There is nobody to ask: every request is a cancellation.
class CancellingFileDialog : public FileDialog {
 public:
  std::optional<std::string> AskOpen(const std::string&) override { return std::nullopt; }
  std::optional<std::string> AskSave(const std::string&) override { return std::nullopt; }
};

class NoHelp : public HelpEngine {
 public:
  bool ShowContents(const std::string&) override { return false; }
};

// This system keeps no registry: every look-up finds nothing.
class NoConfigStore : public ConfigStore {
 public:
  std::optional<std::string> GetKeyValue(const std::string&, const std::string&,
                                         const std::string&) override {
    return std::nullopt;
  }
};

class NoLauncher : public ProgramLauncher {
 public:
  bool FileExists(const std::string&) override { return false; }
  bool Start(const std::string&) override { return false; }
};

// An analyzer window that keeps its report and the state of its OK button.
class HeadlessAnalyzerView : public AnalyzerView {
 public:
  explicit HeadlessAnalyzerView(std::string caption);
  WindowOps& Window() override { return window_; }
  ProgressBar& Progress() override { return progress_; }
  void SetReportText(const std::string& text) override { report_ = text; }
  std::string ReportText() const override { return report_; }
  void SetModelLabel(const std::string&) override {}
  void SetOkEnabled(bool enabled) override { okEnabled_ = enabled; }
  bool OkEnabled() const override { return okEnabled_; }

 private:
  HeadlessWindow window_;
  IgnoredProgressBar progress_;
  std::string report_;
  bool okEnabled_ = true;
};

// Everything a Session needs of the windowing system, without a display.
// Messages and the plots' drawing go where the owner says.
class HeadlessViews {
 public:
  // `messages`, both surfaces and `pump` (when given; otherwise no events
  // ever wait) must outlive this object and every Session built on it.
  HeadlessViews(MessageBox& messages, DrawingSurface& graph1Surface, DrawingSurface& graph2Surface,
                EventPump* pump = nullptr);
  HeadlessViews(const HeadlessViews&) = delete;
  HeadlessViews& operator=(const HeadlessViews&) = delete;

  SessionViews Views();

 private:
  MessageBox& messages_;
  DrawingSurface& graph1Surface_;
  DrawingSurface& graph2Surface_;
  // The main window and the settings dialog start with a usable size, so
  // that their SetSize (which does nothing for a minimised window) works.
  HeadlessWindow mainWindow_{{0, 0, 8160, 9750}, "Morlan"};
  IdleEventPump idlePump_;
  EventPump& pump_;
  TextClipboard clipboard_;
  CancellingFileDialog files_;
  NoHelp help_;
  NoConfigStore config_;
  NoLauncher launcher_;
  HeadlessAnalyzerView decayAnalyzer_{"DecayCurveAnalyzer"};
  HeadlessAnalyzerView sternVolmerAnalyzer_{"Stern-Volmer Analyzer"};
  HeadlessWindow graph1Window_{{}, "Graph"};
  HeadlessWindow graph2Window_{{}, "Graph"};
  HeadlessWindow table1Window_{{}, "SpreadSheet1"};
  HeadlessWindow table2Window_{{}, "SpreadSheet1"};
  HeadlessWindow settingsWindow_{{0, 0, 3645, 3645}, "Output Settings"};
};

}  // namespace morlan
