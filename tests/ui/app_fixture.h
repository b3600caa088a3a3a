// The desktop program's windows on the offscreen platform, with a recorded
// message box and a scripted file dialog in place of the modal Qt ones, and
// helpers that click, drag and type on them as a user would.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "core/numeric_locale.h"
#include "support/recording_platform.h"
#include "ui/app_windows.h"
#include "ui/grid_model.h"
#include "ui/main_window.h"
#include "workflows/session.h"

namespace morlan::test {

inline void EnsureApp() {
  static int argc = 1;
  static char name[] = "ui_tests";
  static char* argv[] = {name, nullptr};
  if (QApplication::instance()) return;
  new QApplication(argc, argv);
  UseCNumericLocale();
  // Remembered choices go to a folder of the test run, empty at its start.
  static QTemporaryDir settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
}

struct DesktopFixture {
  DesktopFixture() { Start(); }

  // The program started again on the same settings, as a second run.
  void Start() {
    EnsureApp();
    app.reset();
    app = std::make_unique<AppWindows>(AppWindows::Services{
        &messages, nullptr, &files, &question, settingsDir.filePath(QStringLiteral("morlan.ini"))});
    QApplication::processEvents();
  }

  RecordingMessageBox messages;
  ScriptedFileDialog files;
  ScriptedSaveQuestion question;
  // The recent documents of these runs only, never the user's.
  QTemporaryDir settingsDir;
  std::unique_ptr<AppWindows> app;

  Session& session() { return app->session(); }
  Worksheet& ws() { return app->session().ws; }
  MainWindow& main() { return app->mainWindow(); }

  // Runs a menu item as a click on it would.
  void Menu(const char* item) {
    QAction* action = main().menuItem(QString::fromUtf8(item));
    ASSERT_NE(action, nullptr) << item;
    action->trigger();
  }
};

// A caption as the user reads it: without the "&" that marks its access key.
inline QString Shown(QString text) { return text.remove(QLatin1Char('&')); }

// The text a user would type for x.
inline std::string Typed(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.12g", x);
  return buf;
}

// A dynamic-quenching experiment: column 1 unquenched (one component, A 1,
// tau 5 ns, Phi 1), then Qtotal 0.01 .. 0.05 M with tau = 5 / (1 + kq 5e-9 Q)
// ns and Phi = tau / 5. The initial kq2 is typed near the answer, as a user
// would.
inline constexpr double kTau0Ns = 5;
inline void TypeDynamicQuenching(Worksheet& ws, double kq) {
  for (int col = 1; col <= 6; ++col) {
    const double Q = 0.01 * (col - 1);
    const double tau = kTau0Ns / (1 + kq * kTau0Ns * 1e-9 * Q);
    ws.SetCellText(1, col, Typed(Q));
    ws.SetCellText(2, col, "1");
    ws.SetCellText(3, col, "1");
    ws.SetCellText(4, col, Typed(tau));
    ws.SetCellText(9, col, Typed(tau / kTau0Ns));
  }
  ws.SelectCell(1, 1);
  ws.panel.SetText(PanelField::kq2, "1e9");
}

inline void SendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::LeftButton, buttons, modifiers);
  QApplication::sendEvent(target, &event);
}

inline QPoint CellCentre(GridView* view, int row, int col) {
  return view->visualRect(view->gridModel()->IndexOfCell(row, col)).center();
}

// Press on one cell, move to another with the button held, release there.
inline void Drag(GridView* view, int row1, int col1, int row2, int col2) {
  QWidget* port = view->viewport();
  SendMouse(port, QEvent::MouseButtonPress, CellCentre(view, row1, col1), Qt::LeftButton);
  SendMouse(port, QEvent::MouseMove, CellCentre(view, row2, col2), Qt::LeftButton);
  SendMouse(port, QEvent::MouseButtonRelease, CellCentre(view, row2, col2), Qt::NoButton);
}

inline void Click(GridView* view, int row, int col) { Drag(view, row, col, row, col); }

// A click with Shift held: the selection grows from its anchor to this cell.
inline void ShiftClick(GridView* view, int row, int col) {
  QWidget* port = view->viewport();
  SendMouse(port, QEvent::MouseButtonPress, CellCentre(view, row, col), Qt::LeftButton, Qt::ShiftModifier);
  SendMouse(port, QEvent::MouseButtonRelease, CellCentre(view, row, col), Qt::NoButton, Qt::ShiftModifier);
}

// A key going down on `target`, with the text it produces.
inline void Key(QWidget* target, int key, const QString& text = {},
                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(target, &release);
}

}  // namespace morlan::test
