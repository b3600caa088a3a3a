// Qt implementations of the platform interfaces the main window and the
// commands use: message box, clipboard text, file dialog, event pump,
// program launcher and progress bar. (There is no system configuration
// store to read: the program uses NoConfigStore.)
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QWidget>

#include "core/platform.h"

namespace morlan {

// A modal message box captioned "Morlan" with an OK button only, over
// `parent` when there is one.
class QtMessageBox : public MessageBox {
 public:
  explicit QtMessageBox(QWidget* parent = nullptr) : parent_(parent) {}
  void Show(const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

// The system clipboard's plain text, as UTF-8.
class QtClipboard : public Clipboard {
 public:
  void Clear() override;
  void SetText(const std::string& text) override;
  std::string GetText() const override;
};

// Open and save dialogs. `filter` is "description|pattern" pairs, each
// separated by "|" ("Morlan Files (*.mrl) |*.mrl"). The save dialog adds
// the first pattern's extension to a name typed without one.
class QtFileDialog : public FileDialog {
 public:
  explicit QtFileDialog(QWidget* parent = nullptr) : parent_(parent) {}
  std::optional<std::string> AskOpen(const std::string& filter) override;
  std::optional<std::string> AskSave(const std::string& filter) override;

  // The Qt name-filter list for `filter` ("Morlan Files (*.mrl)").
  static QStringList NameFilters(const std::string& filter);

 private:
  std::optional<std::string> Ask(const std::string& filter, bool save);
  QPointer<QWidget> parent_;
};

// Lets the pending user-interface events run (a STOP click during a fit).
class QtEventPump : public EventPump {
 public:
  void ProcessPendingEvents() override;
};

class QtProgramLauncher : public ProgramLauncher {
 public:
  bool FileExists(const std::string& path) override;
  bool Start(const std::string& path) override;
};

// A progress bar shown in proportion between minimum and maximum.
class QtProgressBar : public ProgressBar {
 public:
  static constexpr int kSteps = 1000;
  explicit QtProgressBar(QProgressBar* bar);
  void SetRange(double minimum, double maximum) override;
  void SetValue(double value) override;

 private:
  QPointer<QProgressBar> bar_;
  double minimum_ = 0;
  double maximum_ = 100;
};

}  // namespace morlan
