// The session's raw decays: which response and settings each curve is
// fitted with, and "Write to sheet".
#include "workflows/raw_decays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "session_fixture.h"
#include "support/decay_simulator.h"
#include "workflows/change_recorder.h"
#include "workflows/decay_fits.h"
#include "workflows/session.h"

namespace morlan {
namespace {

DecayFitRecord Fit(double concentration, std::vector<double> amplitudes, std::vector<double> lifetimesNs) {
  DecayFitRecord f;
  f.concentration = concentration;
  f.exponentials = static_cast<int>(lifetimesNs.size());
  f.amplitudes = std::move(amplitudes);
  f.lifetimesNs = std::move(lifetimesNs);
  return f;
}

RawDecays WithFits(std::vector<std::optional<DecayFitRecord>> fits) {
  RawDecays raw;
  for (const auto& f : fits) raw.decays.push_back({f ? f->concentration : 0, DecayCurve{}});
  raw.fits = std::move(fits);
  return raw;
}

TEST(RawDecays, EachCurveTakesTheGivenSettingsElseItsFilesElseItsResponses) {
  RawDecays raw;
  raw.decays = {{0, {"a:1", "1", {1}, 0.05, 8e7}}, {0.1, {"b:1", "1", {1}, std::nullopt, std::nullopt}}};
  raw.irfs = {{"i:1", "1", {1}, 0.025, std::nullopt}, {"i:2", "2", {1}, std::nullopt, std::nullopt}};
  EXPECT_EQ(IrfFor(raw, 1), &raw.irfs[1]);
  EXPECT_EQ(ChannelWidthFor(raw, 0), 0.05);
  EXPECT_EQ(ChannelWidthFor(raw, 1), std::nullopt);
  EXPECT_EQ(RepetitionRateFor(raw, 0), 80.0);
  EXPECT_EQ(RepetitionRateFor(raw, 1), std::nullopt);
  ASSERT_TRUE(DecaysProblem(raw, kSheetCols));
  EXPECT_EQ(*DecaysProblem(raw, kSheetCols), "The channel width of b:1 is not known: give it.");
  raw.irfs.resize(1);
  EXPECT_EQ(IrfFor(raw, 1), &raw.irfs[0]);
  EXPECT_EQ(ChannelWidthFor(raw, 1), 0.025);
  raw.channelWidthNs = 0.01;
  raw.repetitionRateMHz = 20;
  EXPECT_EQ(ChannelWidthFor(raw, 0), 0.01);
  EXPECT_EQ(RepetitionRateFor(raw, 0), 20.0);
  EXPECT_FALSE(DecaysProblem(raw, kSheetCols));
}

TEST(RawDecays, NamesWhatKeepsThemFromBeingFitted) {
  RawDecays raw;
  EXPECT_EQ(DecaysProblem(raw, kSheetCols), "There are no decays to fit.");
  raw.decays.assign(3, {0, {"d:1", "1", {1}, 0.1, std::nullopt}});
  EXPECT_EQ(DecaysProblem(raw, kSheetCols), "The decays need an instrument response (IRF).");
  raw.irfs.assign(2, raw.decays[0].curve);
  EXPECT_EQ(DecaysProblem(raw, kSheetCols),
            "Give one instrument response for all decays or one per decay (2 responses for 3 decays).");
  raw.irfs.resize(3);
  EXPECT_EQ(DecaysProblem(raw, 3), "The sheet has room for 2 decays, not 3.");
}

TEST(RawDecays, AFileGivesDecaysOrTheResponseForAllOrForOneDecay) {
  const std::string path = (std::filesystem::temp_directory_path() / "raw-decays-add.txt").string();
  {
    std::ofstream out(path);
    out << "Time\tA\tB\n0\t1\t2\n1\t3\t4\n";
  }
  RawDecays raw;
  EXPECT_FALSE(AddDecayFile(raw, path, false));
  ASSERT_EQ(raw.decays.size(), 2u);
  EXPECT_EQ(raw.decays[1].curve.counts, (std::vector<double>{2, 4}));
  EXPECT_FALSE(AddDecayFile(raw, path, true));
  ASSERT_EQ(raw.irfs.size(), 1u);
  EXPECT_FALSE(AddDecayFile(raw, path, true, 1));
  ASSERT_EQ(raw.irfs.size(), 2u);
  EXPECT_EQ(IrfFor(raw, 0)->name, path + ":A");
  EXPECT_FALSE(AddDecayFile(raw, path, false));
  EXPECT_EQ(raw.irfs.size(), 4u);
  EXPECT_FALSE(DecaysProblem(raw, kSheetCols));
  EXPECT_EQ(*AddDecayFile(raw, path + ".missing", false),
            path + ".missing: cannot be read (No such file or directory)");
  EXPECT_EQ(raw.decays.size(), 4u);
  std::filesystem::remove(path);
}

TEST(WriteToSheet, PutsTheFitsInOrderOfConcentrationAndLeavesPhiAsTyped) {
  test::SessionFixture f;
  Worksheet& ws = f.ws;
  for (int c = 1; c <= 4; ++c) {
    for (int r = 1; r <= 10; ++r) ws.Sheet.SetTextAt(r, c, "old");
  }
  ws.Sheet.SetTextAt(9, 1, "1.0");
  ws.Normalized = true;
  const RawDecays raw = WithFits(
      {Fit(0.02, {0.25, 0.75}, {4.5, 1.25}), std::nullopt, Fit(0, {1}, {5}), Fit(0.01, {1}, {4.75})});
  ASSERT_EQ(WriteDecayFitsToSheet(ws, raw), 3);
  const std::vector<std::vector<std::string>> expected = {
      {"0", "1", "1", "5", "", "", "", ""},
      {"0.01", "1", "1", "4.75", "", "", "", ""},
      {"0.02", "2", "0.25", "4.5", "0.75", "1.25", "", ""},
      {"", "", "", "", "", "", "", ""},
  };
  for (int c = 1; c <= 4; ++c)
    for (int r = 1; r <= 8; ++r)
      EXPECT_EQ(ws.Sheet.TextAt(r, c),
                expected[static_cast<std::size_t>(c - 1)][static_cast<std::size_t>(r - 1)])
          << "cell (" << r << ", " << c << ")";
  EXPECT_EQ(ws.Sheet.TextAt(9, 1), "1.0");
  EXPECT_EQ(ws.Sheet.TextAt(9, 4), "old");
  EXPECT_EQ(ws.Sheet.TextAt(10, 2), "old");
  EXPECT_FALSE(ws.Normalized);
}

TEST(WriteToSheet, WritesNothingWithoutAFitOrBeyondTheSheet) {
  test::SessionFixture f;
  f.ws.Sheet.SetTextAt(1, 1, "kept");
  EXPECT_EQ(WriteDecayFitsToSheet(f.ws, WithFits({std::nullopt})), 0);
  std::vector<std::optional<DecayFitRecord>> many(kSheetCols, Fit(0, {1}, {5}));
  EXPECT_EQ(WriteDecayFitsToSheet(f.ws, WithFits(many)), 0);
  EXPECT_EQ(f.ws.Sheet.TextAt(1, 1), "kept");
  EXPECT_EQ(f.session.cmdWriteToSheet_Click(), 0);
  EXPECT_EQ(f.views.messages.messages, std::vector<std::string>{"There are no decay fits to write."});
}

TEST(WriteToSheet, IsOneStepToUndoAndTheSheetsCommandsRunOnIt) {
  test::SessionFixture f;
  ChangeRecorder recorder(f.ws);
  f.session.decays = WithFits({Fit(0, {1}, {5}), Fit(0.01, {1}, {2.5})});
  const WorksheetSnapshot before = Capture(f.ws);
  ASSERT_EQ(f.session.cmdWriteToSheet_Click(), 2);
  const auto change = recorder.Take();
  ASSERT_TRUE(change);
  EXPECT_FALSE(recorder.Take());
  recorder.Restore(change->before);
  EXPECT_TRUE(SameContent(Capture(f.ws), before));
  recorder.Restore(change->after);
  EXPECT_EQ(f.session.mnuNormalization_Click(), CommandStatus::Done);
  EXPECT_EQ(f.ws.DataCount, 2);
  EXPECT_DOUBLE_EQ(f.ws.DataColumns[2].Tau[1], 2.5e-9);
}

TEST(DecayFits, EachCurveIsFittedWithItsOwnSettingsAndARefusalNamesTheCurve) {
  test::DecaySimulation sim;
  sim.channels = 400;
  sim.lifetimesNs = {3};
  sim.repetitionRateMHz = 40;
  const test::SimulatedHistograms h = test::SimulateDecay(sim);
  RawDecays raw;
  raw.decays = {{0.02, {"d:1", "1", h.decay, 0.05, 4e7}}, {0, {"d:2", "2", {1, 2, 3}, 0.05, std::nullopt}}};
  raw.irfs = {{"i:1", "1", h.irf, 0.05, std::nullopt}};
  raw.fitRangeNs = std::make_pair(1.0, 15.0);
  raw.estimator = DecayEstimator::Pearson;

  const ReconvolutionInput in = DecayFitInput(raw, 0);
  EXPECT_EQ(in.repetitionRateMHz, 40.0);
  EXPECT_EQ(in.channelWidthNs, 0.05);
  EXPECT_EQ(in.estimator, DecayEstimator::Pearson);
  ASSERT_TRUE(in.range);
  EXPECT_EQ(in.range->first, 20u);  // the channel whose centre is the first at or after 1 ns
  EXPECT_EQ(in.irf, h.irf);

  const std::vector<std::string> messages = FitRawDecays(raw, kSheetCols);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("d:2: ", 0), 0u) << messages[0];
  ASSERT_EQ(raw.fits.size(), 2u);
  EXPECT_FALSE(raw.fits[1]);
  ASSERT_TRUE(raw.fits[0]);
  EXPECT_EQ(raw.fits[0]->curve, "d:1");
  EXPECT_EQ(raw.fits[0]->concentration, 0.02);
  EXPECT_EQ(raw.fits[0]->repetitionRateMHz, 40.0);
  EXPECT_NEAR(raw.fits[0]->lifetimesNs.at(0), 3.0, 4 * raw.fits[0]->stderrs.lifetimesNs.at(0).value_or(0));
}

TEST(DecayFits, TheCommandIsRefusedWhenTheDecaysCannotBeFitted) {
  test::SessionFixture f;
  f.session.decays.decays = {{0, {"d:1", "1", {1, 2}, 0.1, std::nullopt}}};
  EXPECT_EQ(f.session.cmdFitDecays_Click(), CommandStatus::Refused);
  EXPECT_EQ(f.views.messages.messages,
            std::vector<std::string>{"The decays need an instrument response (IRF)."});
}

}  // namespace
}  // namespace morlan
