// The program's help: a window with the user guide that is compiled into
// the program's resources. It stands in for the help file of the
// platform's help engine; whatever file the caller names, the guide is
// shown at its contents.
#pragma once

#include <QUrl>
#include <QWidget>
#include <string>

#include "core/platform.h"
#include "ui/widget_window_ops.h"

class QTextBrowser;

namespace morlan {

class HelpWindow : public QWidget, public HelpEngine {
  Q_OBJECT

 public:
  // The guide's address in the resources.
  static QUrl GuideUrl();

  explicit HelpWindow(QWidget* parent = nullptr);

  // Shows the window at the top of the guide and brings it to the front.
  // False (and nothing shown) when the guide is missing from the resources.
  bool ShowContents(const std::string& helpFile) override;

  QTextBrowser* browser() const { return browser_; }
  WindowOps& Window() { return ops_; }

 private:
  WidgetWindowOps ops_;
  QTextBrowser* browser_ = nullptr;
};

}  // namespace morlan
