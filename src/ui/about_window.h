// The version window (frmMorlanAbout): the program's name, its date, the
// disclaimer, OK and the system-information button. It is created when it
// is shown and destroyed by OK (or by closing it); it is not modal.
#pragma once

#include <QDialog>

#include "core/platform.h"
#include "ui/widget_window_ops.h"

class QLabel;
class QPushButton;

namespace morlan {

class AboutWindow : public QDialog {
  Q_OBJECT

 public:
  // The store, launcher and message box serve the system-information
  // button and must outlive the window.
  AboutWindow(ConfigStore& store, ProgramLauncher& launcher, MessageBox& messages, QWidget* parent = nullptr);

  // Creates the window, shows it without waiting and returns it; it
  // deletes itself when closed.
  static AboutWindow* ShowAbout(ConfigStore& store, ProgramLauncher& launcher, MessageBox& messages,
                                QWidget* parent = nullptr);

  QLabel* lblTitle() const { return lblTitle_; }
  QLabel* label1() const { return label1_; }
  QLabel* lblDisclaimer() const { return lblDisclaimer_; }
  QLabel* lblCopyright() const { return lblCopyright_; }
  QPushButton* cmdOK() const { return cmdOK_; }
  QPushButton* cmdSysInfo() const { return cmdSysInfo_; }
  WindowOps& Window() { return ops_; }

 private:
  WidgetWindowOps ops_;
  QLabel* lblTitle_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* lblDisclaimer_ = nullptr;
  QLabel* lblCopyright_ = nullptr;  // the licence's copyright line
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdSysInfo_ = nullptr;
};

}  // namespace morlan
