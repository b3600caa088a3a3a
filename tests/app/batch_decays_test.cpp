// morlan-batch on raw decays: reading them, fitting them by reconvolution,
// writing them into the sheet for the sheet's own commands, and the project
// file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/batch/batch_options.h"
#include "app/batch/batch_run.h"
#include "batch_outcome.h"
#include "decays/phu_bytes.h"
#include "fitting/decay_models.h"
#include "support/decay_simulator.h"
#include "support/file_bytes.h"
#include "support/recording_views.h"
#include "support/scratch_directory.h"
#include "workflows/session.h"

namespace morlan::batch {
namespace {

namespace fs = std::filesystem;

// A simulated Stern-Volmer series: tau0 = 5 ns quenched at kq.
constexpr double kTau0Ns = 5.0;
constexpr double kKq = 5e9;  // M-1 s-1
const std::vector<double> kConcentrations = {0, 0.01, 0.02, 0.04};
constexpr double kConstantRelTol = 0.02;  // 10^6 counts per decay

double LifetimeAt(double q) { return kTau0Ns / (1 + kKq * kTau0Ns * 1e-9 * q); }

// Writes simulated decays with known constants to files and returns the command-line arguments
// that read them, so a test can run the batch program and compare its answer with the truth.
// GoogleTest constructs a new fixture for each test, so no test relies on files another one wrote.
class BatchDecays : public ::testing::Test {
 protected:
  test::ScratchDirectory scratch{"morlan-batch-decays-"};
  // Must stay declared after scratch: members are initialized in declaration order, and this one
  // is read from it.
  const fs::path dir = scratch.Dir();
  std::string Path(const std::string& name) const { return scratch.Path(name); }

  // One single-exponential curve of the series. 1024 channels of 0.05 ns span 51.2 ns, about ten
  // times the longest lifetime. The caller passes a different seed for each curve and keeps it
  // fixed between runs.
  static test::DecaySimulation Simulation(double q, std::uint64_t seed) {
    test::DecaySimulation sim;
    sim.channels = 1024;
    sim.channelWidthNs = 0.05;
    sim.lifetimesNs = {LifetimeAt(q)};
    sim.decayCounts = 1e6;
    sim.background = 2;
    sim.seed = seed;
    return sim;
  }

  // Writes the response (of the first) and one decay per concentration as
  // delimited text with a time column in ns; returns the batch arguments
  // that read them.
  std::vector<std::string> WriteCurves(const std::vector<double>& concentrations,
                                       const std::vector<test::DecaySimulation>& simulations) {
    std::vector<std::string> args;
    for (std::size_t i = 0; i < concentrations.size(); ++i) {
      const test::SimulatedHistograms h = test::SimulateDecay(simulations[i]);
      // One response serves the whole series; the irf of the later simulations is dropped, so all
      // simulations passed in have to share the same instrument settings.
      if (i == 0) {
        WriteColumn("irf.txt", "IRF", h.irf);
        args.insert(args.end(), {"--irf", Path("irf.txt")});
      }
      const std::string name = "d" + std::to_string(i) + ".txt";
      WriteColumn(name, "counts", h.decay);
      // A stream writes 0.01 as "0.01", where std::to_string would write "0.010000"; the argument
      // becomes 0.01=<path of d1.txt>.
      std::ostringstream conc;
      conc << concentrations[i];
      args.insert(args.end(), {"--decay", conc.str() + "=" + Path(name)});
    }
    return args;
  }

  // The kConcentrations series with the seeds 11 to 14, the same curves in each test that calls
  // it.
  std::vector<std::string> WriteSeries() {
    std::vector<test::DecaySimulation> simulations;
    for (std::size_t i = 0; i < kConcentrations.size(); ++i)
      simulations.push_back(Simulation(kConcentrations[i], 11 + i));
    return WriteCurves(kConcentrations, simulations);
  }

  // The time step is fixed at 0.05 ns and not taken from the simulation, so a simulation written
  // here needs that channelWidthNs; with another width the file would carry a wrong time axis and
  // the fitted lifetimes would be scaled by the ratio.
  void WriteColumn(const std::string& name, const std::string& header, const std::vector<double>& counts) {
    std::ofstream out(Path(name));
    out << "Time (ns)\t" << header << "\n";
    for (std::size_t k = 0; k < counts.size(); ++k)
      out << static_cast<double>(k) * 0.05 << "\t" << counts[k] << "\n";
  }

  // A series of `model` with the constants `truth` (slot 1..3) and the
  // probe at Cp, unquenched one exponential of kTau0Ns, 3·10^5 counts per
  // decay over 5 concentrations.
  std::vector<std::string> WriteModelSeries(int model, const ParamVector& truth, double Cp) {
    // The unquenched sample in the form DecayTerms takes: one component, stored at index 1, with
    // amplitude 1 and the rate 1e9 / 5 = 2e8 s-1.
    DataColumn reference;
    reference.Component = 1;
    reference.A[1] = 1;
    reference.Rate[1] = 1e9 / kTau0Ns;
    const std::vector<double> concentrations = {0, 0.02, 0.05, 0.1, 0.2};
    std::vector<test::DecaySimulation> simulations;
    for (std::size_t i = 0; i < concentrations.size(); ++i) {
      test::DecaySimulation& sim = simulations.emplace_back();
      sim.channels = 256;
      // Emptied so that only the model's terms remain after the push_back calls, whatever entries
      // DecaySimulation starts with; lifetime and amplitude of a term then share an index.
      sim.lifetimesNs.clear();
      sim.amplitudes.clear();
      for (const DecayTerm& term : DecayTerms(model, truth, Cp, reference, concentrations[i])) {
        // Rates are in s-1 and lifetimes in ns: 2e8 s-1 becomes 5 ns.
        sim.lifetimesNs.push_back(1e9 / term.rate);
        sim.amplitudes.push_back(term.weight);
      }
      sim.decayCounts = 3e5;
      sim.background = 2;
      // Steps of ten per model keep the five seeds of one series apart from those of another:
      // model 2 uses 80 to 84, model 12 uses 180 to 184.
      sim.seed = 60 + static_cast<std::uint64_t>(model) * 10 + i;
    }
    return WriteCurves(concentrations, simulations);
  }

  // A document whose row 9 holds Phi = tau/tau0 for each concentration.
  std::string PhiDocument() {
    RecordingViews views;
    Session s(views.Views());
    for (std::size_t i = 0; i < kConcentrations.size(); ++i) {
      std::ostringstream phi;
      // Written with the stream's six digits, the cells of columns 1 to 4 become 1, 0.8, 0.666667
      // and 0.5.
      phi << LifetimeAt(kConcentrations[i]) / kTau0Ns;
      s.ws.SetCellText(9, static_cast<int>(i) + 1, phi.str());
    }
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(s.SaveDocument(Path("phi.mrl")));
    return Path("phi.mrl");
  }
};

// Takes one series through the whole chain in a single run: fit each decay, write the lifetimes
// into the sheet, normalize, analyze by decay curves and by Stern-Volmer, save. The document
// supplies the intensity ratios, which the decay files do not hold.
TEST_F(BatchDecays, FitsASimulatedSeriesWritesTheSheetAndTheSheetsCommandsGiveItsConstant) {
  std::vector<std::string> args = {"--json", PhiDocument()};
  const std::vector<std::string> series = WriteSeries();
  args.insert(args.end(), series.begin(), series.end());
  args.insert(args.end(), {"--exponentials", "1", "--fit-decays", "--estimate", "--run", "normalize", "--run",
                           "decay", "--run", "sv", "--save", Path("series.mrlz")});
  const Outcome o = Batch(args);
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  const QJsonObject json = Json(o);
  const QJsonArray fits = json["decay_fits"].toArray();
  ASSERT_EQ(fits.size(), static_cast<qsizetype>(kConcentrations.size()));
  for (qsizetype i = 0; i < fits.size(); ++i) {
    const QJsonObject f = fits[i].toObject();
    const double truth = LifetimeAt(kConcentrations[static_cast<std::size_t>(i)]);
    const double tau = f["lifetimes"].toArray()[0].toDouble();
    const double se = f["stderr"].toObject()["lifetimes"].toArray()[0].toDouble();
    // A missing JSON key reads as 0, so this also catches an absent standard error.
    EXPECT_GT(se, 0);
    // The allowance is the fit's own error, so the check covers the lifetime and its stated
    // uncertainty together; the fixed seeds keep the outcome from varying between runs.
    EXPECT_LT(std::fabs(tau - truth), 4 * se)
        << "curve " << i << ": " << tau << " +- " << se << " vs " << truth;
    // Compared exactly: the amplitude of a lone exponential has to be 1 itself, not a value near
    // it.
    EXPECT_EQ(f["amplitudes"].toArray()[0].toDouble(), 1.0);
    EXPECT_EQ(f["estimator"].toString(), "poisson");
    // The key has to be present with a null value, since isNull is false for a missing key.
    // Neither the text files nor the arguments give a rate.
    EXPECT_TRUE(f["repetition_rate_mhz"].isNull());
    EXPECT_EQ(f["exponentials"].toInt(), 1);
    for (const char* key :
         {"deviance", "n", "p", "deviance_dof", "pearson_chi2r", "runs_p", "durbin_watson", "counts",
          "fractions", "shift_ns", "background", "curve", "concentration", "warnings"})
      EXPECT_TRUE(f.contains(key)) << key;
  }
  const QJsonArray results = json["results"].toArray();
  // One row each from decay and sv; normalize adds none.
  ASSERT_EQ(results.size(), 2);
  for (const auto& row : results) {
    const QJsonObject r = row.toObject();
    // Both methods have to return the quenching constant of the simulation within 2 %, that is 5e9
    // give or take 1e8.
    EXPECT_NEAR(r["Kq2"].toDouble(), kKq, kConstantRelTol * kKq) << r["Method"].toString().toStdString();
  }
  // The project keeps what was read and fitted: opened and saved again, it
  // gives the same bytes.
  const std::string saved = test::FileBytes(Path("series.mrlz"));
  // Stops here on an empty read, which could otherwise compare equal to a second empty read below.
  ASSERT_FALSE(saved.empty());
  const Outcome again = Batch({Path("series.mrlz"), "--save", Path("again.mrlz")});
  ASSERT_EQ(again.code, ExitCode::Ok) << again.out << again.err;
  EXPECT_EQ(test::FileBytes(Path("again.mrlz")), saved);
}

// The panel's model fitted to every decay at once gives the series'
// constant back within its standard error, with the JSON the issue names.
TEST_F(BatchDecays, GlobalFitGivesTheConstantOfTheSeriesWithItsError) {
  std::vector<std::string> args = {"--json"};
  const std::vector<std::string> series = WriteSeries();
  args.insert(args.end(), series.begin(), series.end());
  args.insert(args.end(), {"--model", "1", "--global-fit"});
  const Outcome o = Batch(args);
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  const QJsonObject fit = Json(o)["global_fit"].toObject();
  // A missing global_fit gives an empty object, from which every number below would read as 0;
  // stopping here prints the output instead.
  ASSERT_FALSE(fit.isEmpty()) << o.out;
  EXPECT_EQ(fit["model"].toInt(), 1);
  const double kq = fit["constants"].toObject()["kq2"].toDouble();
  const double se = fit["stderr"].toObject()["kq2"].toDouble();
  EXPECT_GT(se, 0);
  EXPECT_LT(std::fabs(kq - kKq), 4 * se) << kq << " +- " << se;
  const QJsonArray ci = fit["ci95"].toObject()["kq2"].toArray();
  ASSERT_EQ(ci.size(), 2);
  // The interval is ordered, lower bound first, and has to enclose the estimate strictly on both
  // sides.
  EXPECT_LT(ci[0].toDouble(), kq);
  EXPECT_GT(ci[1].toDouble(), kq);
  // The unquenched lifetime is fitted along with the constant and has to lie within 0.05 ns of 5
  // ns.
  EXPECT_NEAR(fit["lifetimes"].toArray()[0].toDouble(), kTau0Ns, 0.01 * kTau0Ns);
  ASSERT_EQ(fit["curves"].toArray().size(), static_cast<qsizetype>(kConcentrations.size()));
  for (const char* key : {"stderr_lifetimes", "fractions", "deviance", "n", "p", "aicc", "warnings"})
    EXPECT_TRUE(fit.contains(key)) << key;
  // Without raw decays there is nothing to fit: a usage error.
  EXPECT_EQ(Batch({"--global-fit", PhiDocument()}).code, ExitCode::Usage);
}

// The mechanisms compared on the raw decays rank the series' own model
// first, or within ΔAICc 2 of the first.
TEST_F(BatchDecays, CompareRawRanksTheModelTheSeriesWasMadeFrom) {
  std::vector<std::string> args = {"--json"};
  const std::vector<std::string> series = WriteSeries();
  args.insert(args.end(), series.begin(), series.end());
  args.insert(args.end(), {"--compare", "raw", "--models", "1,7"});
  const Outcome o = Batch(args);
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  const QJsonObject comparison = Json(o)["comparison"].toObject();
  EXPECT_EQ(comparison["analysis"].toString(), "raw");
  const QJsonArray models = comparison["models"].toArray();
  ASSERT_EQ(models.size(), 2);
  // Stays false when model 1 is absent from the list, so a missing row fails the test as a bad
  // rank does.
  bool oneWithin2 = false;
  for (const auto& m : models) {
    const QJsonObject row = m.toObject();
    if (row["model"].toInt() == 1) oneWithin2 = row["delta_aicc"].toDouble() <= 2;
  }
  EXPECT_TRUE(oneWithin2) << o.out;
  ASSERT_EQ(comparison["nested"].toArray().size(), 1);  // 1 in 7
  EXPECT_EQ(comparison["nested"].toArray()[0].toObject()["df"].toInt(), 1);
}

// A static-and-dynamic series fitted globally with model 2 and the probe's
// concentration gives K, kq1 and kq2 within their errors of the truth.
TEST_F(BatchDecays, GlobalFitOfAStaticAndDynamicSeriesGivesItsThreeConstants) {
  // Slot 0 is a filler, as the constants are counted from 1: K = 20, kq1 = 5e8, kq2 = 3e9. The
  // 5e-5 passed to WriteModelSeries has to equal the Cp set on the command line, or the fit would
  // use a different probe concentration from the simulation.
  const ParamVector truth{0, 20, 5e8, 3e9};
  std::vector<std::string> args = {"--json"};
  const std::vector<std::string> series = WriteModelSeries(2, truth, 5e-5);
  args.insert(args.end(), series.begin(), series.end());
  args.insert(args.end(), {"--model", "2", "--set", "Cp=5e-5", "--global-fit"});
  const Outcome o = Batch(args);
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  const QJsonObject fit = Json(o)["global_fit"].toObject();
  const QJsonObject constants = fit["constants"].toObject(), errors = fit["stderr"].toObject();
  const std::vector<std::pair<const char*, double>> expected = {
      {"K", truth[1]}, {"kq1", truth[2]}, {"kq2", truth[3]}};
  // Each constant is held to three of its own standard errors, and the key names both the value
  // and its error.
  for (const auto& [key, value] : expected) {
    const double se = errors[key].toDouble();
    EXPECT_GT(se, 0) << key;
    EXPECT_LT(std::fabs(constants[key].toDouble() - value), 3 * se)
        << key << " " << constants[key].toDouble();
  }
  EXPECT_TRUE(fit["warnings"].toArray().isEmpty()) << o.out;
}

// Every mechanism compared on a two-site series: the two-site model comes
// first or within ΔAICc 2 of the first.
TEST_F(BatchDecays, CompareRawRanksTheTwoSiteModelOfATwoSiteSeries) {
  std::vector<std::string> args = {"--json"};
  const std::vector<std::string> series = WriteModelSeries(12, {0, 1, 2e10, 5e8}, 5e-5);
  args.insert(args.end(), series.begin(), series.end());
  args.insert(args.end(), {"--compare", "raw"});
  const Outcome o = Batch(args);
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  const QJsonArray models = Json(o)["comparison"].toObject()["models"].toArray();
  // No --models is given, so every model with a decay-curve form takes part: 1 to 13 without 5 and
  // 9 makes 11.
  ASSERT_EQ(models.size(), 11);
  bool ranked = false;
  for (qsizetype i = 0; i < models.size(); ++i) {
    const QJsonObject row = models[i].toObject();
    if (row["model"].toInt() == 12) ranked = i == 0 || row["delta_aicc"].toDouble() <= 2;
  }
  EXPECT_TRUE(ranked) << o.out;
}

// Builds a small .phu file from simulated histograms and fits it without --channel-width or
// --repetition-rate, so the time axis and the rate have to come from the file's own tags.
TEST_F(BatchDecays, ReadsThePhuCurvesWithTheirWidthAndRate) {
  // Curve 0 the response, curves 1 and 2 decays, at 20 MHz in the file.
  std::vector<std::vector<double>> curves;
  for (int i = 0; i < 2; ++i) {
    test::DecaySimulation sim =
        Simulation(kConcentrations[static_cast<std::size_t>(i)], 5 + static_cast<std::uint64_t>(i));
    // 1000 bins of four bytes make the 4000-byte step used in the offsets below, and 1000 channels
    // of 0.05 ns cover exactly the 50 ns between pulses at 20 MHz.
    sim.channels = 1000;
    sim.repetitionRateMHz = 20;
    const test::SimulatedHistograms h = test::SimulateDecay(sim);
    // Only the first simulation adds its response, which gives the order response, decay at 0,
    // decay at 0.01.
    if (i == 0) curves.push_back(h.irf);
    curves.push_back(h.decay);
  }
  // The offsets depend on the length of the tag block that contains them. A first pass with
  // dataStart 0 serves only to measure that length, and the second writes the real offsets; this
  // needs a block whose length does not change with the values.
  test::PhuBytes header;
  const auto tags = [&](test::PhuBytes& b, std::size_t dataStart) {
    // The index -1 marks a tag for the whole file; the tags in the loop carry the number of their
    // curve.
    b.Int("HistoResult_NumberOfCurves", -1, 3);
    for (std::size_t i = 0; i < 3; ++i) {
      // The data lie in reverse order: curve 2 at dataStart, curve 1 at dataStart + 4000, curve 0
      // at dataStart + 8000. A reader that went by position instead of by offset would take a
      // decay for the response.
      b.Int("HistResDscr_DataOffset", static_cast<std::int32_t>(i),
            static_cast<std::int64_t>(dataStart + 4000 * (2 - i)));
      b.Int("HistResDscr_HistogramBins", static_cast<std::int32_t>(i), 1000);
      // The resolution is in seconds, 50e-12 s = 0.05 ns, and the sync rate below in Hz, so the
      // reader has to convert both to the ns and MHz checked at the end.
      b.Float("HistResDscr_MDescResolution", static_cast<std::int32_t>(i), 50e-12);
      b.Int("HistResDscr_SyncRate", static_cast<std::int32_t>(i), 20'000'000);
    }
    b.End();
  };
  tags(header, 0);
  test::PhuBytes file;
  tags(file, header.Size());
  // Runs through 2, 1, 0, the order the offsets promise. The test comes before the decrement, so
  // the unsigned index ends the loop at 0 instead of wrapping around inside the body.
  for (std::size_t i = 3; i-- > 0;) {
    std::vector<std::uint32_t> counts;
    for (double y : curves[i]) counts.push_back(static_cast<std::uint32_t>(y));
    file.Counts(counts);
  }
  {
    // The enclosing block closes the stream, which flushes the file before Batch opens it.
    std::ofstream out(Path("series.phu"), std::ios::binary);
    out << file.Bytes();
  }
  const std::string phu = Path("series.phu");
  const Outcome o = Batch({"--json", "--irf", phu + ":0", "--decay", "0=" + phu + ":1", "--decay",
                           "0.01=" + phu + ":2", "--fit-decays", "--run", "normalize"});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  const QJsonArray fits = Json(o)["decay_fits"].toArray();
  ASSERT_EQ(fits.size(), 2);
  for (qsizetype i = 0; i < 2; ++i) {
    const QJsonObject f = fits[i].toObject();
    EXPECT_EQ(f["curve"].toString().toStdString(), phu + ":" + std::to_string(i + 1));
    EXPECT_EQ(f["repetition_rate_mhz"].toDouble(), 20.0);
    // The absolute tolerance is 0.02 ns on true lifetimes of 5 and 4 ns.
    EXPECT_NEAR(f["lifetimes"].toArray()[0].toDouble(),
                LifetimeAt(kConcentrations[static_cast<std::size_t>(i)]), 0.02);
  }
}

TEST_F(BatchDecays, OptionsAreCheckedBeforeAnythingRuns) {
  // Each case breaks one rule: options that need a decay without one, a concentration that is no
  // number or negative, an empty file name, two responses for three decays, and values outside
  // what the option takes. All have to end as usage errors, though the files named do not exist.
  const std::vector<std::vector<std::string>> usage = {
      {"--irf", "i.txt"},
      {"--fit-decays"},
      {"--decay", "x=d.txt"},
      {"--decay", "-1=d.txt"},
      {"--decay", "0.1="},
      {"--decay", "0=a", "--decay", "1=b", "--decay", "2=c", "--irf", "i", "--irf", "j"},
      {"--decay", "0=a", "--exponentials", "4"},
      {"--decay", "0=a", "--channel-width", "0"},
      {"--decay", "0=a", "--repetition-rate", "inf"},
      {"--decay", "0=a", "--fit-range", "5:1"},
      {"--decay", "0=a", "--estimator", "least-squares"},
  };
  for (const auto& args : usage) EXPECT_EQ(Batch(args).code, ExitCode::Usage) << args[0] << " " << args[1];
  // Calls the parser alone, so d.phu and i.txt need not exist.
  const ParseResult r = ParseArguments({"--decay", "0.01=d.phu:2", "--irf", "i.txt:IRF", "--channel-width",
                                        "0.025", "--repetition-rate", "80", "--fit-range", "0.5:40",
                                        "--estimator", "neyman", "--exponentials", "2", "--fit-decays"});
  // Fatal on failure, since the next line dereferences the optional.
  ASSERT_TRUE(r.options) << r.error;
  const Options& o = *r.options;
  ASSERT_EQ(o.decays.size(), 1u);
  EXPECT_EQ(o.decays[0].concentration, 0.01);
  EXPECT_EQ(o.decays[0].curve.file, "d.phu");
  // The part after the colon stays text, as it may be a number such as 2 or a column name such as
  // IRF.
  EXPECT_EQ(o.decays[0].curve.curve, "2");
  EXPECT_EQ(o.irfs.at(0).curve, "IRF");
  EXPECT_EQ(o.channelWidthNs, 0.025);
  EXPECT_EQ(o.repetitionRateMHz, 80.0);
  EXPECT_EQ(o.fitRangeNs, std::make_pair(0.5, 40.0));
  EXPECT_EQ(o.estimator, DecayEstimator::Neyman);
  EXPECT_EQ(o.exponentials, 2);
  EXPECT_TRUE(o.fitDecays);
  // No argument was left over and taken for a document.
  EXPECT_TRUE(o.document.empty());
}

TEST_F(BatchDecays, AFileThatCannotBeReadEndsTheRunAndSaysWhere) {
  {
    std::ofstream out(Path("bad.txt"));
    out << "Time,A\n0,1\n1,x\n";
  }
  const Outcome o = Batch({"--decay", "0=" + Path("bad.txt"), "--irf", Path("bad.txt"), "--fit-decays"});
  // Refused and not Usage: the arguments are well formed, and only the file's content stops the
  // run.
  EXPECT_EQ(o.code, ExitCode::Refused);
  EXPECT_NE(o.out.find("message: " + Path("bad.txt") + ": line 3: expected 2 numbers separated by commas"),
            std::string::npos)
      << o.out;
}

}  // namespace
}  // namespace morlan::batch
