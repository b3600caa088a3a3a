// Qt implementations of the platform interfaces the main window and the
// commands use: message box, clipboard text, file dialog, event pump,
// program launcher and progress bar. (There is no system configuration
// store to read: the program uses NoConfigStore.)
#pragma once

#include <QPointer>
#include <QProgressBar>
#include <QSettings>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include "core/platform.h"

namespace morlan {

// The user's settings of the desktop program (remembered choices only; the
// analysis settings live in memory), in Morlan/Morlan.conf of the user's
// configuration folder.
std::unique_ptr<QSettings> UserSettings();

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
// the chosen filter's extension to a name typed without one. With a
// `folderKey` the dialog opens in the folder last chosen through it,
// remembered in the user's settings under that key.
class QtFileDialog : public FileDialog {
 public:
  explicit QtFileDialog(QWidget* parent = nullptr, QString folderKey = {})
      : parent_(parent), folderKey_(std::move(folderKey)) {}
  std::optional<std::string> AskOpen(const std::string& filter) override;
  std::optional<std::string> AskSave(const std::string& filter) override;
  void SetStartFolder(const std::string& folder) override { startFolder_ = folder; }

  // The Qt name-filter list for `filter` ("Morlan Files (*.mrl)").
  static QStringList NameFilters(const std::string& filter);

 private:
  std::optional<std::string> Ask(const std::string& filter, bool save);
  QPointer<QWidget> parent_;
  QString folderKey_;
  std::string startFolder_;
};

// The unsaved-changes question as a Qt message box.
class QtSaveQuestion : public SaveQuestion {
 public:
  explicit QtSaveQuestion(QWidget* parent = nullptr) : parent_(parent) {}
  SaveAnswer Ask(const std::string& text) override;

 private:
  QPointer<QWidget> parent_;
};

// True at most once per interval: a user interface that stays responsive
// needs its events run every few milliseconds, not at every call of a
// fit that makes thousands of calls a second.
class Throttle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit Throttle(std::chrono::milliseconds interval, Clock clock = std::chrono::steady_clock::now);
  // True on the first call and whenever `interval` has passed since the
  // last true; then starts the interval anew.
  bool Due();
  // The next Due() is true.
  void Reset() { started_ = false; }
  std::chrono::milliseconds Interval() const { return interval_; }

 private:
  std::chrono::milliseconds interval_;
  Clock clock_;
  std::chrono::steady_clock::time_point last_{};
  bool started_ = false;
};

// Lets the pending user-interface events run (a STOP click during a fit),
// when at least kInterval has passed since they last ran; earlier calls
// return at once, and the events wait for the next call that is due.
class QtEventPump : public EventPump {
 public:
  static constexpr std::chrono::milliseconds kInterval{10};
  explicit QtEventPump(Throttle::Clock clock = std::chrono::steady_clock::now);
  void ProcessPendingEvents() override;

 private:
  Throttle throttle_;
};

class QtProgramLauncher : public ProgramLauncher {
 public:
  bool FileExists(const std::string& path) override;
  bool Start(const std::string& path) override;
};

// A progress bar shown in proportion between minimum and maximum. It
// repaints at most once per kInterval: a value that comes sooner is shown
// when the interval has passed (by a timer, or by a later value), except
// that the first value after SetRange and a full bar are shown at once.
class QtProgressBar : public ProgressBar {
 public:
  static constexpr int kSteps = 1000;
  static constexpr std::chrono::milliseconds kInterval{33};
  explicit QtProgressBar(QProgressBar* bar, Throttle::Clock clock = std::chrono::steady_clock::now);
  void SetRange(double minimum, double maximum) override;
  void SetValue(double value) override;
  // Shows `share` (0 empty, 1 full) at once, in place of a value waiting.
  void ShowShare(double share);

 private:
  // What a deferred value and its timer share with the bar.
  struct Pending {
    Throttle throttle;
    int steps = -1;  // the value waiting to be shown; -1 for none
    bool timerSet = false;
  };
  QPointer<QProgressBar> bar_;
  double minimum_ = 0;
  double maximum_ = 100;
  std::shared_ptr<Pending> pending_;
};

}  // namespace morlan
