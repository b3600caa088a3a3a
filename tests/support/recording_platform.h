// Test doubles of the platform interfaces: they record what the logic asked
// for, so tests can check it, and answer as a test scripts them.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/analyzer_view.h"
#include "core/platform.h"

namespace morlan {

class RecordingMessageBox : public MessageBox {
 public:
  void Show(const std::string& text) override { messages.push_back(text); }
  std::vector<std::string> messages;
};

// Counts calls; `onPump` runs inside each call (a test presses STOP there).
class RecordingEventPump : public EventPump {
 public:
  void ProcessPendingEvents() override {
    ++calls;
    if (onPump) onPump();
  }
  int calls = 0;
  std::function<void()> onPump;
};

// A window that keeps its geometry; the frame adds nothing, so the inner
// size equals the outer size unless `minimised` is set.
class RecordingWindow : public WindowOps {
 public:
  explicit RecordingWindow(WindowRect initial = {}, std::string caption = {})
      : rect(initial), caption_(std::move(caption)) {}
  void SetOuterRect(const WindowRect& r) override { rect = r; }
  void Move(int top, int left) override {
    rect.top = top;
    rect.left = left;
  }
  WindowRect OuterRect() const override { return rect; }
  int InnerWidth() const override { return minimised ? 0 : rect.width; }
  int InnerHeight() const override { return minimised ? 0 : rect.height; }
  void Show() override {
    visible = true;
    ++shows;
  }
  void Hide() override { visible = false; }
  bool IsVisible() const override { return visible; }
  void Focus() override { ++focuses; }
  void SetCaption(const std::string& c) override { caption_ = c; }
  std::string Caption() const override { return caption_; }

  WindowRect rect;
  bool visible = false;
  bool minimised = false;
  int shows = 0;
  int focuses = 0;

 private:
  std::string caption_;
};

class RecordingProgressBar : public ProgressBar {
 public:
  void SetRange(double lo, double hi) override {
    minimum = lo;
    maximum = hi;
  }
  void SetValue(double v) override {
    value = v;
    values.push_back(v);
  }
  double minimum = 0, maximum = 100, value = 0;
  std::vector<double> values;
};

class RecordingSwitch : public Switchable {
 public:
  void SetEnabled(bool on) override {
    enabled = on;
    history.push_back(on);
  }
  bool IsEnabled() const override { return enabled; }
  bool enabled = true;
  std::vector<bool> history;
};

class MemoryClipboard : public Clipboard {
 public:
  void Clear() override {
    text.clear();
    ++clears;
  }
  void SetText(const std::string& t) override { text = t; }
  std::string GetText() const override { return text; }
  std::string text;
  int clears = 0;
};

// Answers each request with the next scripted path; an empty queue or an
// empty entry is a cancellation.
class ScriptedFileDialog : public FileDialog {
 public:
  std::optional<std::string> AskOpen(const std::string& filter) override { return Next(filter); }
  std::optional<std::string> AskSave(const std::string& filter) override { return Next(filter); }
  void SetStartFolder(const std::string& folder) override { startFolder = folder; }
  std::deque<std::string> answers;
  std::vector<std::string> filters;
  std::string startFolder;

 private:
  std::optional<std::string> Next(const std::string& filter) {
    filters.push_back(filter);
    if (answers.empty()) return std::nullopt;
    std::string a = answers.front();
    answers.pop_front();
    if (a.empty()) return std::nullopt;
    return a;
  }
};

// Gives each question the next scripted answer (Cancel once they run out)
// and records its text.
class ScriptedSaveQuestion : public SaveQuestion {
 public:
  SaveAnswer Ask(const std::string& text) override {
    asked.push_back(text);
    if (answers.empty()) return SaveAnswer::Cancel;
    const SaveAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::deque<SaveAnswer> answers;
  std::vector<std::string> asked;
};

class NoHelpEngine : public HelpEngine {
 public:
  bool ShowContents(const std::string& file) override {
    requested.push_back(file);
    return false;
  }
  std::vector<std::string> requested;
};

class EmptyConfigStore : public ConfigStore {
 public:
  std::optional<std::string> GetKeyValue(const std::string&, const std::string&,
                                         const std::string&) override {
    return std::nullopt;
  }
};

class NullLauncher : public ProgramLauncher {
 public:
  bool FileExists(const std::string&) override { return false; }
  bool Start(const std::string& path) override {
    started.push_back(path);
    return false;
  }
  std::vector<std::string> started;
};

// Records every drawing call as a line of text ("line 0 10 500 10 #c0c0c0")
// and keeps the fill state, so tests can check what a plot drew.
class RecordingSurface : public DrawingSurface {
 public:
  RecordingSurface(double width = 5000, double height = 5000) : width_(width), height_(height) {}
  void Clear() override;
  double Width() const override { return width_; }
  double Height() const override { return height_; }
  void Line(double x1, double y1, double x2, double y2, Colour colour) override;
  void Point(double x, double y, Colour colour) override;
  void Rectangle(double x1, double y1, double x2, double y2, Colour colour) override;
  void FilledRectangle(double x1, double y1, double x2, double y2, Colour colour) override;
  void SetFillColour(Colour colour) override { fillColour = colour; }
  void SetFillStyle(int style) override { fillStyle = style; }
  void Circle(double x, double y, double radius, Colour outline) override;
  void SetFontSize(double points) override { fontSize = points; }
  void SetDrawingPosition(double x, double y) override {
    posX = x;
    posY = y;
  }
  void Print(const std::string& text) override;
  double TwipsPerPixel() const override { return 15; }
  void SetPersistent(bool on) override { persistent = on; }
  void CopyImageToClipboard() override { ++copies; }
  void Resize(double width, double height) override {
    width_ = width;
    height_ = height;
  }

  std::vector<std::string> calls;
  Colour fillColour = 0;
  int fillStyle = 1;
  double fontSize = 8;
  double posX = 0, posY = 0;
  bool persistent = false;
  int copies = 0;

 private:
  double width_, height_;
};

class RecordingAnalyzerView : public AnalyzerView {
 public:
  explicit RecordingAnalyzerView(std::string caption = {}) : window({0, 0, 4250, 3200}, std::move(caption)) {}
  WindowOps& Window() override { return window; }
  ProgressBar& Progress() override { return progress; }
  void SetReportText(const std::string& text) override {
    report = text;
    ++reportWrites;
  }
  std::string ReportText() const override { return report; }
  void SetModelLabel(const std::string& text) override { modelLabel = text; }
  void SetOkEnabled(bool enabled) override {
    okEnabled = enabled;
    okHistory.push_back(enabled);
  }
  bool OkEnabled() const override { return okEnabled; }

  RecordingWindow window;
  RecordingProgressBar progress;
  std::string report;
  int reportWrites = 0;
  std::string modelLabel;
  bool okEnabled = true;
  std::vector<bool> okHistory;
};

}  // namespace morlan
