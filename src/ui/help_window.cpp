#include "ui/help_window.h"

#include <QFile>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextCursor>
#include <QVBoxLayout>

// The resources of a static library are registered by hand (outside any
// namespace, as the registration function is global).
static void RegisterHelpResources() { Q_INIT_RESOURCE(help); }

namespace morlan {

namespace {
constexpr int kWidth = 7500;  // twips
constexpr int kHeight = 8000;
}  // namespace

QUrl HelpWindow::GuideUrl() { return QUrl(QStringLiteral("qrc:/help/guide.html")); }

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window), ops_(this) {
  RegisterHelpResources();
  setWindowTitle(QStringLiteral("Morlan Help"));
  browser_ = new QTextBrowser(this);
  browser_->setObjectName(QStringLiteral("helpBrowser"));
  browser_->setOpenLinks(true);
  browser_->setOpenExternalLinks(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(browser_);
  resize(TwipsToPixels(kWidth, this), TwipsToPixels(kHeight, this));
}

bool HelpWindow::ShowContents(const std::string& /*helpFile*/) {
  if (!QFile::exists(QStringLiteral(":/help/guide.html"))) return false;
  if (browser_->source() != GuideUrl()) browser_->setSource(GuideUrl());
  browser_->moveCursor(QTextCursor::Start);
  browser_->verticalScrollBar()->setValue(browser_->verticalScrollBar()->minimum());
  browser_->horizontalScrollBar()->setValue(browser_->horizontalScrollBar()->minimum());
  ops_.Show();
  ops_.Focus();
  return true;
}

}  // namespace morlan
