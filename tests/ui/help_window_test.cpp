// The help window and the guide in the program's resources.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/help_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTextBrowser>

#include "app_fixture.h"

namespace morlan {
namespace {

using morlan::test::EnsureApp;

QString GuideSource() {
  QFile file(QStringLiteral(":/help/guide.html"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

TEST(HelpWindow, ShowsTheGuideWhateverHelpFileIsNamed) {
  EnsureApp();
  HelpWindow help;
  ASSERT_FALSE(help.isVisible());
  EXPECT_TRUE(help.ShowContents("/no/such/folder/MORLANHELP.HLP"));
  EXPECT_TRUE(help.isVisible());
  EXPECT_EQ(help.browser()->source(), HelpWindow::GuideUrl());
  const QString text = help.browser()->toPlainText();
  EXPECT_TRUE(text.startsWith(QStringLiteral("Morlan user guide")));
  for (const char* heading : {"The data sheet", "The thirteen models", "Normalization, then fitting",
                              "Output settings", "The result table", "Documents"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(heading))) << heading;
}

TEST(HelpWindow, ShowingAgainReturnsToTheTopOfTheGuide) {
  EnsureApp();
  HelpWindow help;
  help.resize(400, 300);
  ASSERT_TRUE(help.ShowContents({}));
  help.browser()->scrollToAnchor(QStringLiteral("documents"));
  ASSERT_GT(help.browser()->verticalScrollBar()->value(), 0);
  ASSERT_TRUE(help.ShowContents({}));
  EXPECT_EQ(help.browser()->verticalScrollBar()->value(), 0);
}

TEST(HelpGuide, EveryInternalLinkHasItsTarget) {
  EnsureApp();
  HelpWindow help;  // registers the resources
  const QString html = GuideSource();
  ASSERT_FALSE(html.isEmpty());
  QSet<QString> names;
  for (const auto& m : QRegularExpression(QStringLiteral("<a name=\"([^\"]+)\"")).globalMatch(html))
    names.insert(m.captured(1));
  int links = 0;
  for (const auto& m : QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html)) {
    ++links;
    EXPECT_TRUE(names.contains(m.captured(1))) << m.captured(1).toStdString();
  }
  EXPECT_GT(links, 0);
}

TEST(HelpGuide, DescribesEveryModelAndEverySheetRow) {
  EnsureApp();
  HelpWindow help;
  const QString html = GuideSource();
  EXPECT_TRUE(html.contains(QStringLiteral("<b>Model 1</b>")));
  for (int m = 2; m <= 13; ++m)
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>%1</td>").arg(m))) << "model " << m;

  ASSERT_TRUE(help.ShowContents({}));
  const QString text = help.browser()->toPlainText();
  for (const char* label : {"Qtotal/ M", "Component", "A1", "τ1/ns", "A2", "τ2/ns", "A3", "τ3/ns", "Φ"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(label))) << label;
  EXPECT_TRUE(text.contains(QStringLiteral("not satisfied")));
}

}  // namespace
}  // namespace morlan
