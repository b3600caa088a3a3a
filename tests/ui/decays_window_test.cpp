// The "Decays" window: reading decays and a response, fitting them, the
// table and plot of the fits, and "Write to sheet" as one step to undo.
#include "ui/decays_window.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QUndoStack>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "support/decay_simulator.h"
#include "support/file_bytes.h"
#include "support/scratch_directory.h"
#include "ui/decay_plot.h"

namespace morlan {
namespace {

namespace fs = std::filesystem;

// Two decays (5 and 2.5 ns) and their response as delimited text with a
// time column; returns the file of the decays and the one of the response.
std::pair<std::string, std::string> WriteDecays(const fs::path& dir, int exponentials) {
  std::vector<std::vector<double>> decays;
  std::vector<double> irf;
  for (double tau : {5.0, 2.5}) {
    test::DecaySimulation sim;
    sim.channels = 512;
    sim.channelWidthNs = 0.1;
    sim.irfFwhmNs = 0.4;
    sim.lifetimesNs = exponentials == 1 ? std::vector<double>{tau} : std::vector<double>{tau, 0.8};
    sim.amplitudes = exponentials == 1 ? std::vector<double>{1} : std::vector<double>{0.5, 0.5};
    sim.background = 1;
    sim.seed = static_cast<std::uint64_t>(tau * 10);
    const test::SimulatedHistograms h = test::SimulateDecay(sim);
    decays.push_back(h.decay);
    irf = h.irf;
  }
  const std::string d = (dir / "decays.txt").string(), i = (dir / "irf.txt").string();
  std::ofstream out(d), irfOut(i);
  out << "Time (ns)\tQ0\tQ1\n";
  irfOut << "Time (ns)\tIRF\n";
  for (std::size_t k = 0; k < irf.size(); ++k) {
    out << static_cast<double>(k) * 0.1 << "\t" << decays[0][k] << "\t" << decays[1][k] << "\n";
    irfOut << static_cast<double>(k) * 0.1 << "\t" << irf[k] << "\n";
  }
  return {d, i};
}

class DecaysWindowTest : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch{"morlan-decays-window-"};
  const fs::path dir = scratch.Dir();
  test::DesktopFixture f;
};

TEST_F(DecaysWindowTest, FitsTheDecaysShowsThemAndWritesThemToTheSheetAsOneStep) {
  const auto [decays, irf] = WriteDecays(dir, 1);
  f.Menu("Import Decays...");
  DecaysWindow& w = f.app->decaysWindow();
  ASSERT_TRUE(w.isVisible());
  f.files.answers = {decays, irf};
  w.button(QStringLiteral("Add decays..."))->click();
  w.button(QStringLiteral("IRF..."))->click();
  ASSERT_EQ(w.table()->rowCount(), 2);
  // New raw decays are an unsaved change of the document.
  EXPECT_TRUE(f.main().windowTitle().startsWith(QStringLiteral("*"))) << f.main().windowTitle().toStdString();
  w.table()->item(1, 1)->setText(QStringLiteral("0.02"));
  EXPECT_EQ(f.session().decays.decays[1].concentration, 0.02);
  w.button(QStringLiteral("Fit all"))->click();
  EXPECT_TRUE(f.messages.messages.empty()) << f.messages.messages.front();
  ASSERT_TRUE(f.session().decays.fits.at(1));
  EXPECT_NEAR(f.session().decays.fits[1]->lifetimesNs.at(0), 2.5, 0.05);
  EXPECT_TRUE(w.table()->item(0, 2)->text().contains(QString::fromUtf8("±")));
  w.table()->setCurrentCell(1, 0);
  ASSERT_TRUE(w.plot()->Data());
  EXPECT_FALSE(w.plot()->Data()->fitted.empty());
  EXPECT_EQ(w.plot()->Data()->weightedResiduals.size(), w.plot()->Data()->fitted.size());

  // A concentration typed after the fit is the one written.
  w.table()->item(0, 1)->setText(QStringLiteral("0.005"));
  const int steps = f.main().undoStack()->count();
  w.button(QStringLiteral("Write to sheet"))->click();
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 1), "0.005");
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 2), "0.02");
  EXPECT_EQ(f.ws().Sheet.TextAt(2, 1), "1");
  EXPECT_FALSE(f.ws().Sheet.TextAt(4, 2).empty());
  EXPECT_EQ(f.main().undoStack()->count(), steps + 1);
  f.main().undoStack()->undo();
  EXPECT_EQ(f.ws().Sheet.TextAt(1, 2), "");
}

TEST_F(DecaysWindowTest, AFileThatCannotBeReadSaysWhyAndAddsNothing) {
  const std::string bad = (dir / "bad.txt").string();
  std::ofstream(bad) << "1,2\n3\n";
  f.Menu("Import Decays...");
  DecaysWindow& w = f.app->decaysWindow();
  f.files.answers = {bad};
  w.button(QStringLiteral("Add decays..."))->click();
  EXPECT_EQ(w.table()->rowCount(), 0);
  ASSERT_EQ(f.messages.messages.size(), 1u);
  EXPECT_EQ(f.messages.messages[0], bad + ": line 2: expected 2 numbers separated by commas");
}

// Two exponentials per curve; with MORLAN_SCREENSHOT set the window is
// also saved there as a PNG, to look at.
TEST_F(DecaysWindowTest, ShowsATwoExponentialFit) {
  const auto [decays, irf] = WriteDecays(dir, 2);
  f.Menu("Import Decays...");
  DecaysWindow& w = f.app->decaysWindow();
  f.files.answers = {decays, irf};
  w.button(QStringLiteral("Add decays..."))->click();
  w.button(QStringLiteral("IRF..."))->click();
  w.exponentials()->setValue(2);
  w.button(QStringLiteral("Fit all"))->click();
  ASSERT_TRUE(f.session().decays.fits.at(0));
  EXPECT_EQ(f.session().decays.fits[0]->lifetimesNs.size(), 2u);
  if (const char* path = std::getenv("MORLAN_SCREENSHOT")) w.grab().save(QString::fromUtf8(path));

  // Its plot as the plot windows export theirs.
  const std::pair<const char*, std::string> files[] = {{"plot.png", "\x89PNG"},
                                                       {"plot.svg", "<?xml"},
                                                       {"plot.pdf", "%PDF"},
                                                       {"plot.csv", "time_ns,counts,irf,fit"}};
  for (const auto& [name, start] : files) {
    const std::string path = (dir / name).string();
    std::string failure;
    EXPECT_TRUE(ExportDecayPlot(*w.plot(), path, &failure)) << name << ": " << failure;
    EXPECT_EQ(test::FileBytes(path).substr(0, start.size()), start) << name;
  }
  const std::string csv = test::FileBytes(dir / "plot.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 513);
  std::string failure;
  EXPECT_FALSE(ExportDecayPlot(*w.plot(), (dir / "plot.gif").string(), &failure));
  EXPECT_EQ(failure, "the name ends in none of .png, .svg, .pdf and .csv");
}

}  // namespace
}  // namespace morlan
