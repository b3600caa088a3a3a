// The settings dialog on the offscreen platform, as the session's
// settings window.

// The shared fixture first: it brings the session's headers before Qt's.
#include "ui/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "app_fixture.h"
#include "support/recording_views.h"
#include "workflows/result_table.h"
#include "workflows/session.h"

namespace morlan {
namespace {

using morlan::test::EnsureApp;

using Group = SettingsDialog::Group;

// A session on headless views whose settings window is the dialog.
struct Fixture {
  Fixture() { dialog.SetSession(&session); }
  ~Fixture() { dialog.SetSession(nullptr); }

  SessionViews Views() {
    return SessionViews{
        hv.mainWindow,   hv.messages,      hv.pump,         hv.clipboard,     hv.files,
        hv.help,         hv.config,        hv.launcher,     hv.decayAnalyzer, hv.sternVolmerAnalyzer,
        hv.graph1Window, hv.graph1Surface, hv.graph2Window, hv.graph2Surface, hv.table1Window,
        hv.table2Window, dialog.Window()};
  }
  std::string Cell(int row, int col) { return session.ws.ResultGrid.TextAt(row, col); }

  RecordingViews hv;
  SettingsDialog dialog;
  Session session{Views()};
};

// One stored Stern-Volmer result with distinct R2 and Se.
void StoreOneResult(Worksheet& ws) {
  // Filled in place: copying a local record made GCC 12 at -O2 warn falsely
  // (-Wmaybe-uninitialized) inside the copy of its strings.
  ResultRecord& r = ws.Results[1];
  r.Method = "SV";
  r.Model = 1;
  r.Kq2 = 3e9;
  r.R2 = 0.75;
  r.Se = 1.5;
  r.Error = "OK";
  ws.ResultRowEnd = 2;
  RedrawResult(ws);
}

TEST(SettingsDialog, ShowsItsFramesWithTheirOptions) {
  EnsureApp();
  SettingsDialog d;
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Output Settings"));
  const std::vector<std::pair<Group, std::array<const char*, 2>>> expected{
      {Group::Time, {"sec", "ns"}},
      {Group::Iscale, {"Normal", "log10(I(t))"}},
      {Group::Method, {"normal", "log mode"}},
      {Group::Assessment, {"coefficient of determination(R2)", "residual sum of squares(Se)"}},
      {Group::FittingMethod, {"Gauss-Newton", "Levenberg-Marquardt"}}};
  for (const auto& [group, texts] : expected)
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(test::Shown(d.option(group, i)->text()),
                QString::fromUtf8(texts[static_cast<std::size_t>(i)]));
  std::vector<QString> frames;
  for (QGroupBox* box : d.findChildren<QGroupBox*>()) frames.push_back(box->title());
  EXPECT_EQ(frames,
            (std::vector<QString>{QStringLiteral("Time scale"), QStringLiteral("Intensity Scale"),
                                  QStringLiteral("Gauss-Newton"), QStringLiteral("Assessment"),
                                  QStringLiteral("Fitting method"), QStringLiteral("Concentration uni&t")}));
  ASSERT_EQ(d.unitList()->count(), 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(d.unitList()->itemText(i),
              QString::fromUtf8(std::array{"M", "mM", "µM"}[static_cast<std::size_t>(i)]));
  EXPECT_EQ(test::Shown(d.cmdOK()->text()), QStringLiteral("OK"));
}

TEST(SettingsDialog, AssessmentOptionSwitchesResultColumnSixAtOnce) {
  EnsureApp();
  Fixture f;
  StoreOneResult(f.session.ws);
  f.session.mnuSetParameters_Click();
  ASSERT_TRUE(f.dialog.isVisible());
  ASSERT_EQ(f.Cell(0, 6), "Se");
  ASSERT_EQ(f.Cell(1, 6), "1.5");

  f.dialog.option(Group::Assessment, 0)->click();
  EXPECT_EQ(f.session.ws.settings.AssessmentMode, 0);
  EXPECT_EQ(f.Cell(0, 6), "R2");
  EXPECT_EQ(f.Cell(1, 6), ".75");
  EXPECT_TRUE(f.dialog.isVisible());  // no OK needed

  f.dialog.option(Group::Assessment, 1)->click();
  EXPECT_EQ(f.Cell(0, 6), "Se");
  EXPECT_EQ(f.Cell(1, 6), "1.5");
}

TEST(SettingsDialog, EachOptionWritesItsSetting) {
  EnsureApp();
  Fixture f;
  f.session.mnuSetParameters_Click();
  const Settings& s = f.session.ws.settings;
  f.dialog.option(Group::Time, 0)->click();
  EXPECT_EQ(s.TimeScale, 0);
  f.dialog.option(Group::Iscale, 1)->click();
  EXPECT_EQ(s.IntensityScale, 1);
  f.dialog.option(Group::Method, 0)->click();
  EXPECT_EQ(s.LogMode, 0);
  f.dialog.option(Group::Time, 1)->click();
  f.dialog.option(Group::Iscale, 0)->click();
  f.dialog.option(Group::Method, 1)->click();
  EXPECT_EQ(s.TimeScale, 1);
  EXPECT_EQ(s.IntensityScale, 0);
  EXPECT_EQ(s.LogMode, 1);
  std::vector<int> kept;
  f.dialog.fittingMethodChosen = [&](int index) { kept.push_back(index); };
  f.dialog.option(Group::FittingMethod, 1)->click();
  EXPECT_EQ(s.FittingMethod, 1);
  f.dialog.option(Group::FittingMethod, 0)->click();
  EXPECT_EQ(s.FittingMethod, 0);
  EXPECT_EQ(kept, (std::vector<int>{1, 0}));
  f.dialog.unitList()->activated(2);
  EXPECT_EQ(s.ShownConcentrationUnit, ConcentrationUnit::uM);
  f.dialog.unitList()->activated(1);
  EXPECT_EQ(s.ShownConcentrationUnit, ConcentrationUnit::mM);
  f.dialog.ShowSettings();
  EXPECT_EQ(f.dialog.unitList()->currentIndex(), 1);
}

TEST(SettingsDialog, OkHidesAndTheNextShowingKeepsTheChoices) {
  EnsureApp();
  Fixture f;
  f.session.mnuSetParameters_Click();
  f.dialog.option(Group::Time, 0)->click();
  f.dialog.cmdOK()->click();
  EXPECT_FALSE(f.dialog.isVisible());
  f.session.mnuSetParameters_Click();
  EXPECT_TRUE(f.dialog.isVisible());
  EXPECT_TRUE(f.dialog.option(Group::Time, 0)->isChecked());
  EXPECT_EQ(f.session.ws.settings.TimeScale, 0);
}

TEST(SettingsDialog, ShowingSelectsTheSettingsInForceWithoutClicking) {
  EnsureApp();
  Fixture f;
  StoreOneResult(f.session.ws);
  f.session.mnuSetParameters_Click();
  f.dialog.cmdOK()->click();
  // A document read sets these two behind the dialog's back.
  f.session.ws.settings.LogMode = 0;
  f.session.ws.settings.AssessmentMode = 0;
  f.session.mnuSetParameters_Click();
  EXPECT_TRUE(f.dialog.option(Group::Method, 0)->isChecked());
  EXPECT_TRUE(f.dialog.option(Group::Assessment, 0)->isChecked());
  EXPECT_TRUE(f.dialog.option(Group::Time, 1)->isChecked());
  EXPECT_TRUE(f.dialog.option(Group::Iscale, 0)->isChecked());
  // Selecting the options ran no handler: the table was not redrawn.
  EXPECT_EQ(f.Cell(0, 6), "Se");
}

TEST(SettingsDialog, FirstShowingOfTheSessionRedrawsTheTableOnce) {
  EnsureApp();
  Fixture f;
  f.session.ws.Results[1].Method = "SV";
  f.session.ws.Results[1].Model = 1;
  f.session.ws.Results[1].Se = 2.5;
  f.session.ws.ResultRowEnd = 2;  // stored but not yet drawn
  ASSERT_EQ(f.Cell(1, 6), "");
  f.session.mnuSetParameters_Click();
  EXPECT_EQ(f.Cell(1, 6), "2.5");
  EXPECT_TRUE(f.dialog.option(Group::Assessment, 1)->isChecked());
  EXPECT_TRUE(f.dialog.option(Group::Method, 1)->isChecked());
}

TEST(SettingsDialog, NoOptionTextIsCutOffAndNothingOverlaps) {
  EnsureApp();
  Fixture f;
  f.session.mnuSetParameters_Click();
  QApplication::processEvents();
  const QRect inside = f.dialog.rect();
  std::vector<QRect> frames;
  for (QGroupBox* box : f.dialog.findChildren<QGroupBox*>()) {
    EXPECT_TRUE(inside.contains(box->geometry())) << box->title().toStdString();
    for (const QRect& other : frames)
      EXPECT_FALSE(other.intersects(box->geometry())) << box->title().toStdString();
    frames.push_back(box->geometry());
    for (QRadioButton* b : box->findChildren<QRadioButton*>()) {
      EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
      EXPECT_TRUE(box->rect().contains(b->geometry())) << b->text().toStdString();
    }
  }
  EXPECT_TRUE(inside.contains(f.dialog.cmdOK()->geometry()));
  for (const QRect& frame : frames) EXPECT_FALSE(frame.intersects(f.dialog.cmdOK()->geometry()));
}

}  // namespace
}  // namespace morlan
