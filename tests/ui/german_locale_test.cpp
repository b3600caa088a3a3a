#include <gtest/gtest.h>

#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <clocale>
#include <string>

#include "app_fixture.h"
#include "core/numeric_locale.h"
#include "ui/analyzer_window.h"

namespace morlan {
namespace {

using test::DesktopFixture;

// A decimal comma: a digit, a comma, a digit ("1,521").
const QRegularExpression kDecimalComma(QStringLiteral("\\d,\\d"));

// The statistics the desktop shows keep the point even where the C
// library's numbers are German (as Qt leaves them before the program puts
// them back): they do not depend on that locale at all.
TEST(GermanLocale, TheStatisticsOfAFitKeepTheDecimalPoint) {
  DesktopFixture f;
  test::TypeDynamicQuenching(f.ws(), 3e9);  // its texts come from printf
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
      << "the locale de_DE.UTF-8 is not generated (scripts/install-deps generates it)";
  f.Menu("Normalization");
  f.Menu("Stern-Volmer Analysis");
  AnalyzerWindow& sv = f.app->sternVolmerAnalyzer();
  QTableWidget* table = sv.statisticsTable();
  ASSERT_GT(table->rowCount(), 0);
  QString shown = sv.statisticsSummary()->text();
  for (int r = 0; r < table->rowCount(); ++r)
    for (int c = 0; c < table->columnCount(); ++c)
      if (table->item(r, c)) shown += QLatin1Char('\n') + table->item(r, c)->text();
  UseCNumericLocale();
  EXPECT_FALSE(shown.contains(kDecimalComma)) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QLatin1Char('.'))) << shown.toStdString();
}

}  // namespace
}  // namespace morlan
