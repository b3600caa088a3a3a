#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/batch/batch_options.h"
#include "app/batch/batch_run.h"
#include "app/batch/json_text.h"
#include "batch_outcome.h"
#include "core/numeric_locale.h"
#include "core/version.h"
#include "support/file_bytes.h"
#include "support/recording_views.h"
#include "workflows/document_commands.h"
#include "workflows/session.h"

namespace morlan::batch {
namespace {

// Plots draw text, which needs a QGuiApplication (offscreen in CTest).
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
    UseCNumericLocale();
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::string Example(const char* name) { return std::string(MORLAN_EXAMPLES_DIR) + "/" + name; }

TEST(BatchOptions, EveryTextChoiceReadsBackToItself) {
  for (const Command c : {Command::Normalize, Command::Decay, Command::CalcDecay, Command::SternVolmer,
                          Command::CalcSternVolmer})
    EXPECT_EQ(CommandFromText(CommandText(c)), c);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(TimeScaleFromText(TimeScaleText(i)), i);
    EXPECT_EQ(IntensityScaleFromText(IntensityScaleText(i)), i);
    EXPECT_EQ(FitRegionFromText(FitRegionText(i)), i);
  }
  EXPECT_EQ(TimeScaleText(1), "ns");
  EXPECT_EQ(FitRegionText(1), "threshold");
  EXPECT_FALSE(CommandFromText("Decay"));
  EXPECT_EQ(FieldFromKey("residual"), PanelField::Tolerance);
  EXPECT_EQ(FieldFromKey("Cp"), PanelField::ConcProbe);
  EXPECT_FALSE(FieldFromKey("Model"));
}

TEST(BatchOptions, ParsesTheFullCommandLine) {
  const ParseResult r = ParseArguments({"--model",
                                        "3",
                                        "--set",
                                        "K=4 0",
                                        "--set=kq2=1e9",
                                        "--logmode=0",
                                        "--solver",
                                        "lm",
                                        "--assessment",
                                        "0",
                                        "--time-scale",
                                        "sec",
                                        "--intensity-scale",
                                        "log10",
                                        "--fit-region",
                                        "all",
                                        "--fix-kq2",
                                        "--fix-f",
                                        "--run",
                                        "normalize",
                                        "--run",
                                        "calc-sv",
                                        "--save",
                                        "out.mrl",
                                        "--json",
                                        "doc.mrl"});
  ASSERT_TRUE(r.options) << r.error;
  const Options& o = *r.options;
  EXPECT_EQ(o.document, "doc.mrl");
  EXPECT_EQ(o.model, 3);
  ASSERT_EQ(o.sets.size(), 2u);
  EXPECT_EQ(o.sets[0], (std::pair<PanelField, std::string>{PanelField::K, "4 0"}));
  EXPECT_EQ(o.sets[1].second, "1e9");
  EXPECT_EQ(o.logMode, 0);
  EXPECT_EQ(o.solver, 1);
  EXPECT_EQ(o.assessment, 0);
  EXPECT_EQ(o.timeScale, 0);
  EXPECT_EQ(o.intensityScale, 1);
  EXPECT_EQ(o.fitRegion, 0);
  EXPECT_TRUE(o.fixKq2 && o.fixF && o.json);
  EXPECT_EQ(o.runs, (std::vector<Command>{Command::Normalize, Command::CalcSternVolmer}));
  EXPECT_EQ(o.savePath, "out.mrl");
}

TEST(BatchOptions, RefusesWrongCommandLinesWithStatusTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"--model", "14", "doc.mrl"},
      {"--model", "2.5", "doc.mrl"},
      {"--model", "1e1", "doc.mrl"},
      {"--model", "+3", "doc.mrl"},
      {"--model", " 3", "doc.mrl"},
      {"--model", "0x3", "doc.mrl"},
      {"--set", "Model=3", "doc.mrl"},
      {"--set", "K", "doc.mrl"},
      {"--logmode", "2", "doc.mrl"},
      {"--solver", "newton", "doc.mrl"},
      {"--run", "fit", "doc.mrl"},
      {"--time-scale", "ms", "doc.mrl"},
      {"--bogus", "doc.mrl"},
      {"a.mrl", "b.mrl"},
      {"doc.mrl", "--save"},
  };
  for (const auto& args : wrong) {
    const Outcome o = Batch(args);
    EXPECT_EQ(o.code, ExitCode::Usage) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(o.err.find("morlan-batch: "), std::string::npos);
  }
  EXPECT_EQ(
      Batch({"--model=1e1", "doc.mrl"}).err,
      "morlan-batch: --model takes a model number from 1 to 13, not \"1e1\"\nTry 'morlan-batch --help'.\n");
  EXPECT_EQ(Batch({"--set", "Model=3", "doc.mrl"})
                .err.rfind("morlan-batch: --set takes KEY=TEXT with KEY one of kq1, kq2, K, F, Cp, s, "
                           "Iteration, residual, "
                           "FitRegion, not \"Model=3\"",
                           0),
            0u);
  EXPECT_EQ(Batch({"--help"}).code, ExitCode::Ok);
  EXPECT_NE(Batch({"--help"}).out.find("--intensity-scale"), std::string::npos);
}

TEST(BatchOptions, VersionAndTheEndOfTheOptions) {
  const Outcome version = Batch({"--version"});
  EXPECT_EQ(version.code, ExitCode::Ok);
  EXPECT_EQ(version.out, std::string("morlan-batch ") + kVersion + "\n");
  EXPECT_TRUE(version.err.empty());
  // After "--" an argument that looks like an option is the document.
  ParseResult r = ParseArguments({"--model", "2", "--", "--json"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->document, "--json");
  EXPECT_FALSE(r.options->json);
  EXPECT_EQ(r.options->model, 2);
  r = ParseArguments({"--", "-weird.mrl"});
  ASSERT_TRUE(r.options) << r.error;
  EXPECT_EQ(r.options->document, "-weird.mrl");
  // A second document after "--" is still a usage error.
  EXPECT_EQ(Batch({"a.mrl", "--", "b.mrl"}).code, ExitCode::Usage);
  EXPECT_EQ(Batch({"--"}).code, ExitCode::Usage);
}

TEST(JsonText, EscapesStringsAndWritesRoundTripNumbers) {
  EXPECT_EQ(JsonString("a\"b\\c\r\n\t\x01χ2"), "\"a\\\"b\\\\c\\r\\n\\t\\u0001χ2\"");
  for (const double v : {0.1, 1.0 / 3, 5e9, -2.5e-300, 123456789.123456789})
    EXPECT_EQ(std::stod(JsonNumber(v)), v) << JsonNumber(v);
  EXPECT_EQ(JsonNumber(std::numeric_limits<double>::quiet_NaN()), "null");
}

struct ExampleCase {
  const char* file;
  std::vector<std::string> runs;  // --run values
  int model;
  std::vector<std::string> methods;  // of the result rows, in order
};

TEST(BatchExamples, EveryExampleRunsToResultRows) {
  const ExampleCase cases[] = {
      {"dynamic-5ns.mrl", {"normalize", "decay", "sv"}, 1, {"Decay", "SV"}},
      {"static-dynamic-complex.mrl", {"normalize", "decay", "sv"}, 3, {"Decay", "SV"}},
      {"multistep-poisson.mrl", {"normalize", "decay"}, 11, {"Decay"}},
      {"two-site.mrl", {"normalize", "decay", "sv"}, 12, {"Decay", "SV"}},
      {"three-component-reference.mrl", {"normalize", "decay", "sv"}, 1, {"Decay", "SV"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--json"};
    for (const auto& r : c.runs) args.insert(args.end(), {"--run", r});
    args.push_back(Example(c.file));
    const Outcome o = Batch(args);
    EXPECT_EQ(o.code, ExitCode::Ok) << c.file << "\n" << o.out << o.err;
    const QJsonObject json = Json(o);
    const QJsonArray results = json["results"].toArray();
    ASSERT_EQ(results.size(), static_cast<qsizetype>(c.methods.size())) << c.file << "\n" << o.out;
    for (qsizetype i = 0; i < results.size(); ++i) {
      const QJsonObject row = results[i].toObject();
      EXPECT_EQ(row["Method"].toString().toStdString(), c.methods[static_cast<std::size_t>(i)]);
      EXPECT_EQ(row["Model"].toInt(), c.model) << c.file;
      EXPECT_EQ(row["Error"].toString().toStdString(), "OK") << c.file << " row " << i + 1;
    }
    EXPECT_EQ(json["runs"].toArray().size(), static_cast<qsizetype>(c.runs.size() - 1)) << c.file;
    EXPECT_TRUE(json["messages"].toArray().isEmpty()) << c.file << "\n" << o.out;
  }
}

TEST(BatchExamples, RecoverTheConstantsTheyWereMadeFrom) {
  const Outcome o =
      Batch({"--json", "--run", "normalize", "--run", "decay", "--run", "sv", Example("dynamic-5ns.mrl")});
  const QJsonArray results = Json(o)["results"].toArray();
  ASSERT_EQ(results.size(), 2);
  // The sheet holds lifetimes to four digits, so the fit sees 5e9 to about 1e-3.
  EXPECT_NEAR(results[0].toObject()["Kq2"].toDouble() / 5e9, 1, 2e-3);
  EXPECT_NEAR(results[1].toObject()["Kq2"].toDouble() / 5e9, 1, 2e-3);

  const QJsonArray complex = Json(Batch({"--json", "--run", "normalize", "--run", "decay", "--run", "sv",
                                         Example("static-dynamic-complex.mrl")}))["results"]
                                 .toArray();
  ASSERT_EQ(complex.size(), 2);
  for (const auto& row : complex) {
    EXPECT_NEAR(row.toObject()["KorF"].toDouble() / 100, 1, 2e-3);
    EXPECT_NEAR(row.toObject()["Kq2"].toDouble() / 4e9, 1, 2e-3);
  }
}

// From the start-up panel's kq2 and K the fit of this example stops far
// off; --estimate first gives the constants its own initial values give.
TEST(BatchEstimate, FromTheStartUpValuesGivesTheExamplesOwnConstants) {
  const std::string doc = Example("static-dynamic-complex.mrl");
  const QJsonObject own = Json(Batch({"--json", "--run", "sv", doc}));
  const QJsonObject estimated =
      Json(Batch({"--json", "--set", "kq2=1e+6", "--set", "K=50", "--estimate", "--run", "sv", doc}));
  EXPECT_EQ(estimated["estimate"].toString().toStdString(),
            "Initial values estimated for model 3 from the Stern-Volmer data.");
  const QJsonObject a = own["results"].toArray()[0].toObject(),
                    b = estimated["results"].toArray()[0].toObject();
  for (const char* key : {"KorF", "Kq2"}) EXPECT_NEAR(b[key].toDouble() / a[key].toDouble(), 1, 1e-4) << key;
  EXPECT_EQ(b["Error"].toString().toStdString(), "OK");

  // Decay curves are what --estimate reads before decay, after normalize.
  const Outcome decay = Batch(
      {"--set", "kq2=1e+6", "--set", "K=50", "--estimate", "--run", "normalize", "--run", "decay", doc});
  EXPECT_EQ(decay.code, ExitCode::Ok) << decay.out;
  EXPECT_NE(decay.out.find("== estimate\n  Initial values estimated for model 3 from the decay curves.\n"),
            std::string::npos)
      << decay.out;
  // Without Normalization there are no decay curves: refused as decay is.
  const Outcome refused = Batch({"--json", "--estimate", "--run", "decay", doc});
  EXPECT_EQ(refused.code, ExitCode::Refused);
  EXPECT_EQ(Json(refused)["estimate"].toVariant().isNull(), true);
  EXPECT_EQ(Json(refused)["messages"].toArray()[0].toString().toStdString(), "Please Normalize the data.");
}

TEST(BatchCompare, RanksTheExamplesModelFirstAndWritesNoResultRow) {
  const QJsonObject o = Json(Batch({"--json", "--compare", "sv", Example("static-dynamic-complex.mrl")}));
  EXPECT_TRUE(o["results"].toArray().isEmpty());
  const QJsonObject c = o["comparison"].toObject();
  EXPECT_EQ(c["analysis"].toString().toStdString(), "sv");
  const QJsonArray models = c["models"].toArray();
  ASSERT_EQ(models.size(), 13);
  const QJsonObject first = models[0].toObject();
  EXPECT_EQ(first["model"].toInt(), 3);
  EXPECT_EQ(first["delta_aicc"].toDouble(), 0);
  EXPECT_EQ(first["group"].toString().toStdString(), "1-step Quenching");
  EXPECT_NEAR(first["constants"].toObject()["K"].toDouble() / 100, 1, 1e-3);
  EXPECT_NEAR(first["constants"].toObject()["kq2"].toDouble() / 4e9, 1, 1e-3);
  EXPECT_GT(first["stderr"].toObject()["kq2"].toDouble(), 0);
  for (const char* key : {"sse", "n", "p", "aicc", "weight", "r2", "verdict", "warnings"})
    EXPECT_TRUE(first.contains(key)) << key;
  double weights = 0;
  for (const auto& m : models) weights += m.toObject()["weight"].toDouble();
  EXPECT_NEAR(weights, 1, 1e-12);
  const QJsonArray nested = c["nested"].toArray();
  ASSERT_FALSE(nested.isEmpty());
  for (const auto& t : nested) EXPECT_TRUE(t.toObject().contains("f") && t.toObject().contains("p"));

  const Outcome decay = Batch({"--json", "--compare", "decay", Example("static-dynamic-complex.mrl")});
  EXPECT_EQ(decay.code, ExitCode::Refused);
  EXPECT_TRUE(Json(decay)["comparison"].isNull());
  EXPECT_EQ(Batch({"--compare", "both", "doc.mrl"}).code, ExitCode::Usage);
}

TEST(BatchCompare, FitsTheModelsGivenAndWritesTheTableAsCsv) {
  QTemporaryDir dir;
  const std::string csv = dir.filePath(QStringLiteral("csv")).toStdString();
  const Outcome o = Batch({"--json", "--compare", "sv", "--models", "1,2,3,12", "--csv", csv,
                           Example("static-dynamic-complex.mrl")});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.err;
  std::vector<int> fitted;
  for (const auto& m : Json(o)["comparison"].toObject()["models"].toArray())
    fitted.push_back(m.toObject()["model"].toInt());
  std::sort(fitted.begin(), fitted.end());
  EXPECT_EQ(fitted, (std::vector<int>{1, 2, 3, 12}));
  QFile file(QString::fromStdString(csv + "/Comparison.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = file.readAll().split('\n');
  EXPECT_TRUE(lines[0].startsWith("Model,Group,"));
  EXPECT_EQ(lines.size(), 6);              // the heading, four models, the end
  EXPECT_TRUE(lines[1].startsWith("3,"));  // the example's model ranks first
  for (const char* wrong : {"0", "14", "1,,2", "", "1;2", "x"})
    EXPECT_EQ(Batch({"--compare", "sv", "--models", wrong, "doc.mrl"}).code, ExitCode::Usage) << wrong;
}

TEST(BatchWarnings, FollowTheReportAndStrictMakesThemAFailure) {
  // Model 11 from the example's values ends at a range limit of the solver.
  const Outcome failed = Batch({"--run", "sv", Example("multistep-poisson.mrl")});
  EXPECT_EQ(failed.code, ExitCode::Ok);
  EXPECT_NE(failed.out.find("\nwarning: K ended at a range limit of the solver"), std::string::npos)
      << failed.out;
  EXPECT_EQ(Batch({"--strict", "--run", "sv", Example("multistep-poisson.mrl")}).code, ExitCode::Refused);
  const Outcome good = Batch({"--strict", "--run", "sv", Example("dynamic-5ns.mrl")});
  EXPECT_EQ(good.code, ExitCode::Ok) << good.out;
  EXPECT_EQ(good.out.find("\nwarning: "), std::string::npos) << good.out;
}

TEST(BatchExamples, JsonCarriesTheSameDoublesAsTheWorkflowItself) {
  const Outcome o = Batch(
      {"--json", "--model", "3", "--set", "K=30", "--run", "sv", Example("static-dynamic-complex.mrl")});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out;
  const QJsonObject json = Json(o);

  RecordingViews views;
  Session direct(views.Views());
  ASSERT_TRUE(OpenDocument(direct.ws, Example("static-dynamic-complex.mrl"), views.messages));
  direct.opnModel_Click(3);
  direct.ws.panel.SetText(PanelField::K, "30");
  ASSERT_EQ(direct.mnuSternVolmerAnalysis_Click(), CommandStatus::Done);

  const QJsonObject row = json["results"].toArray()[0].toObject();
  const ResultRecord& rec = direct.ws.Results[1];
  EXPECT_EQ(row["KorF"].toDouble(), rec.KorF);
  EXPECT_EQ(row["Kq2"].toDouble(), rec.Kq2);
  EXPECT_EQ(row["Se"].toDouble(), rec.Se);
  EXPECT_EQ(row["R2"].toDouble(), rec.R2);
  EXPECT_EQ(row["R"].toDouble(), rec.R);
  const QJsonObject run = json["runs"].toArray()[0].toObject();
  EXPECT_EQ(run["command"].toString(), "sv");
  EXPECT_EQ(run["report"].toString().toStdString(), direct.LastRun().report);
  EXPECT_EQ(run["iterations"].toInt(), direct.LastRun().iterations);
  EXPECT_EQ(run["status"].toInt(), 1);
}

TEST(BatchRefusals, ARefusedCommandEndsTheRunWithStatusOne) {
  const Outcome o = Batch({"--run", "decay", "--run", "sv", Example("dynamic-5ns.mrl")});
  EXPECT_EQ(o.code, ExitCode::Refused);
  EXPECT_NE(o.out.find("message: Please Normalize the data."), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("== sv"), std::string::npos) << "the run ends at the refused command";
  EXPECT_EQ(o.err, "morlan-batch: Please Normalize the data.\n") << "the reason is an error too";
}

// A command refused before its analyzer must not list the previous
// command's report again under its own name, in either order.
TEST(BatchRefusals, ARefusedCommandAddsNoRun) {
  const auto dir = std::filesystem::temp_directory_path() / "morlan_batch_refusals";
  std::filesystem::create_directories(dir);
  const std::string noIntensity = (dir / "no-intensity.mrl").string();
  {
    RecordingViews views;
    Session s(views.Views());
    ASSERT_TRUE(OpenDocument(s.ws, Example("dynamic-5ns.mrl"), views.messages));
    for (int c = 1; c < s.ws.Sheet.Cols(); ++c) s.ws.SetCellText(9, c, "");
    ASSERT_TRUE(SaveDocument(s.ws, noIntensity, views.messages));
  }
  struct Case {
    std::string file;
    std::vector<std::string> runs;
    const char* fitted;  // the one command that reached its analyzer
    const char* refused;
    const char* message;
  };
  const Case cases[] = {
      {Example("dynamic-5ns.mrl"), {"sv", "decay"}, "sv", "decay", "Please Normalize the data."},
      {noIntensity, {"normalize", "decay", "sv"}, "decay", "sv", "You must input intensity data."},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args;
    for (const auto& r : c.runs) args.insert(args.end(), {"--run", r});
    args.push_back(c.file);

    args.insert(args.begin(), "--json");
    const Outcome json = Batch(args);
    EXPECT_EQ(json.code, ExitCode::Refused) << json.out;
    const QJsonObject o = Json(json);
    EXPECT_EQ(o["messages"].toArray(), QJsonArray{c.message}) << json.out;
    const QJsonArray runs = o["runs"].toArray();
    ASSERT_EQ(runs.size(), 1) << json.out;
    EXPECT_EQ(runs[0].toObject()["command"].toString(), c.fitted);

    args.erase(args.begin());
    const Outcome text = Batch(args);
    const std::string block = std::string("== ") + c.refused + "\nmessage: " + c.message + "\n== results\n";
    EXPECT_NE(text.out.find(block), std::string::npos) << text.out;
  }
}

// A fit that met a value it cannot compute did not succeed: with no finite
// residual sum anywhere it writes no row; after a finite step it writes the
// row of the restored parameters with the verdict "*". Either way the run
// ends with status 1, and no statistic is a 0 standing for "no value".
TEST(BatchRefusals, AFaultedFitEndsTheRunWithStatusOne) {
  const Outcome none = Batch({"--json", "--model", "2", "--logmode", "0", "--set", "K=0", "--run",
                              "normalize", "--run", "decay", "--run", "sv", Example("dynamic-5ns.mrl")});
  EXPECT_EQ(none.code, ExitCode::Refused) << none.out;
  const QJsonObject json = Json(none);
  EXPECT_TRUE(json["results"].toArray().isEmpty()) << none.out;
  ASSERT_EQ(json["runs"].toArray().size(), 1) << "the run ends at the faulted fit: " << none.out;
  EXPECT_EQ(json["runs"].toArray()[0].toObject()["command"].toString(), "decay");

  const auto path = std::filesystem::temp_directory_path() / "morlan_batch_exp_overflow.mrl";
  {
    // Model 9 with K = 1000: from K = 1 the first step overflows exp(K x / E).
    RecordingViews views;
    Session s(views.Views());
    s.ws.SetCellText(1, 1, "0");
    s.ws.SetCellText(2, 1, "1");
    s.ws.SetCellText(3, 1, "1");
    s.ws.SetCellText(4, 1, "5");
    s.ws.SetCellText(9, 1, "1");
    for (int c = 2; c <= 4; ++c) {
      const double Q = 0.01 * (c - 1);
      s.ws.SetCellText(1, c, QString::number(Q).toStdString());
      s.ws.SetCellText(9, c,
                       QString::number(std::exp(-1000 * Q / (1 + 1000 * 50e-6)), 'g', 12).toStdString());
    }
    ASSERT_TRUE(SaveDocument(s.ws, path.string(), views.messages));
  }
  const Outcome restored =
      Batch({"--json", "--model", "9", "--logmode", "0", "--set", "K=1", "--run", "sv", path.string()});
  EXPECT_EQ(restored.code, ExitCode::Refused) << restored.out;
  const QJsonArray rows = Json(restored)["results"].toArray();
  ASSERT_EQ(rows.size(), 1) << restored.out;
  const QJsonObject row = rows[0].toObject();
  EXPECT_EQ(row["KorF"].toDouble(), 1);
  EXPECT_EQ(row["Error"].toString(), "*");
  EXPECT_GT(row["Se"].toDouble(), 1) << "the misfit at K = 1, not a 0";
  std::filesystem::remove(path);
}

TEST(BatchRefusals, ForeignAndMissingFilesGiveStatusOne) {
  const auto dir = std::filesystem::temp_directory_path() / "morlan_batch_test";
  std::filesystem::create_directories(dir);
  const auto foreign = (dir / "foreign.mrl").string();
  std::ofstream(foreign) << "Not Morlan\r\n";
  Outcome o = Batch({"--json", "--run", "sv", foreign});
  EXPECT_EQ(o.code, ExitCode::Refused);
  const QJsonArray messages = Json(o)["messages"].toArray();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0].toString(), "This file type is not recognized.");

  EXPECT_EQ(o.err, "morlan-batch: This file type is not recognized.\n");

  o = Batch({"--run", "sv", (dir / "missing.mrl").string()});
  EXPECT_EQ(o.code, ExitCode::Refused);
  EXPECT_NE(o.out.find("missing.mrl"), std::string::npos) << "the message names the file: " << o.out;
  EXPECT_EQ(o.err.rfind("morlan-batch: ", 0), 0u) << "and goes to the error output too: " << o.err;
  EXPECT_NE(o.err.find("missing.mrl"), std::string::npos) << o.err;
}

TEST(BatchOutput, SavesPlotsTablesAndTheDocument) {
  const auto dir = std::filesystem::temp_directory_path() / "morlan_batch_outputs";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);  // --save writes into an existing folder only
  const Outcome o =
      Batch({"--run", "normalize", "--run", "decay", "--save", (dir / "saved").string(), "--plots",
             (dir / "plots").string(), "--tables", (dir / "tables").string(), Example("dynamic-5ns.mrl")});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  for (const char* f : {"saved.mrl", "plots/Graph1.png", "plots/Graph1.svg", "plots/Graph2.png",
                        "plots/Graph2.svg", "tables/SpreadSheet1.tsv", "tables/SpreadSheet2.tsv"})
    EXPECT_GT(std::filesystem::file_size(dir / f), 0u) << f;
  // The saved document carries the new result row.
  RecordingViews views;
  Session reread(views.Views());
  ASSERT_TRUE(OpenDocument(reread.ws, (dir / "saved.mrl").string(), views.messages));
  EXPECT_EQ(reread.ws.ResultRowEnd, 2);
  EXPECT_EQ(reread.ws.Results[1].Method, "Decay");
  EXPECT_NE(o.out.find("== results\nMethod\tModel"), std::string::npos) << o.out;
}

// A CR typed into --set would make a second key line of the saved document.
TEST(BatchOutput, ALineBreakInASetTextIsSavedAsABlank) {
  const auto dir = std::filesystem::temp_directory_path() / "morlan_batch_set_text";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string saved = (dir / "out.mrl").string();
  const Outcome o = Batch({"--set", "K=50\rRows= 5000 ", "--save", saved, Example("dynamic-5ns.mrl")});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  RecordingViews views;
  Session reread(views.Views());
  ASSERT_TRUE(OpenDocument(reread.ws, saved, views.messages)) << views.messages.messages.at(0);
  EXPECT_EQ(reread.ws.panel.Text(PanelField::K), "50 Rows= 5000 ");
  EXPECT_EQ(reread.ws.Sheet.Rows(), kSheetRows);
  std::filesystem::remove_all(dir);
}

TEST(BatchOutput, OutputThatCannotBeWrittenEndsWithStatusOneAndSaysSo) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--json", "--run", "sv", Example("dynamic-5ns.mrl")}, {"--help"}}) {
    std::ostream lost(nullptr);  // every write fails
    std::ostringstream err;
    EXPECT_EQ(BatchMain(args, lost, err), ExitCode::Refused) << args[0];
    EXPECT_NE(err.str().find("morlan-batch: cannot write to standard output"), std::string::npos)
        << err.str();
  }
}

TEST(BatchOutput, AFailedSaveIsReportedOnTheErrorOutput) {
  const Outcome o = Batch({"--save", "/dev/null", Example("dynamic-5ns.mrl")});
  EXPECT_EQ(o.code, ExitCode::Refused);
  EXPECT_EQ(o.err, "morlan-batch: The document \"/dev/null\" was not saved: it is not a regular file.\n");
}

}  // namespace
}  // namespace morlan::batch

namespace morlan::batch {
namespace {

TEST(BatchStatistics, EveryFitCarriesItsStatisticsAndACalculationNone) {
  const QJsonArray runs = Json(Batch({"--json", "--run", "normalize", "--run", "decay", "--run", "sv",
                                      "--run", "calc-sv", Example("static-dynamic-complex.mrl")}))["runs"]
                              .toArray();
  ASSERT_EQ(runs.size(), 3);
  const QJsonObject decay = runs[0].toObject()["statistics"].toObject();
  const QJsonObject sv = runs[1].toObject()["statistics"].toObject();
  EXPECT_TRUE(runs[2].toObject()["statistics"].isNull());
  // Five quenched columns of 51 points; six ratios, of which the
  // zero-quencher one (1 by construction) does not count.
  EXPECT_EQ(decay["n"].toInt(), 255);
  EXPECT_EQ(sv["n"].toInt(), 5);
  for (const QJsonObject& st : {decay, sv}) {
    EXPECT_EQ(st["p"].toInt(), 2);
    EXPECT_EQ(st["dof"].toInt(), st["n"].toInt() - 2);
    const QJsonArray parameters = st["parameters"].toArray();
    ASSERT_EQ(parameters.size(), 2);
    EXPECT_EQ(parameters[0].toObject()["name"].toString(), "K");
    EXPECT_EQ(parameters[1].toObject()["name"].toString(), "kq2");
    for (const auto& p : parameters) {
      const QJsonObject o = p.toObject();
      const QJsonArray ci = o["ci95"].toArray();
      ASSERT_EQ(ci.size(), 2);
      EXPECT_LT(ci[0].toDouble(), o["value"].toDouble());
      EXPECT_GT(ci[1].toDouble(), o["value"].toDouble());
      EXPECT_GT(o["stderr"].toDouble(), 0);
      EXPECT_TRUE(o["profile95"].isNull());  // only with --profile
    }
    EXPECT_EQ(st["correlation"].toArray()[0].toArray()[0].toDouble(), 1);
    for (const char* key : {"sse", "reduced_chi2", "aic", "aicc", "bic", "runs", "runs_p"})
      EXPECT_TRUE(st[key].isDouble()) << key;
  }
  // The values are those of the result table.
  const QJsonObject row = Json(Batch(
      {"--json", "--run", "normalize", "--run", "sv", Example("static-dynamic-complex.mrl")}))["results"]
                              .toArray()[0]
                              .toObject();
  EXPECT_EQ(sv["parameters"].toArray()[0].toObject()["value"].toDouble(), row["KorF"].toDouble());
}

TEST(BatchStatistics, AFitPinnedAtTheSolverLimitSaysSo) {
  // The report says "OK" for this fit; its K is e^10, where the solver's
  // range limit keeps pulling it back, and R2 is -1.51.
  const Outcome o = Batch({"--json", "--model", "4", "--run", "sv", Example("static-dynamic-complex.mrl")});
  const QJsonObject st = Json(o)["runs"].toArray()[0].toObject()["statistics"].toObject();
  std::vector<std::string> warnings;
  for (const auto& w : st["warnings"].toArray()) warnings.push_back(w.toString().toStdString());
  ASSERT_GE(warnings.size(), 2u);
  EXPECT_EQ(warnings[0], "K ended at a range limit of the solver: it is not a fitted value.");
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "R2 is below 0: the curve fits the data worse than their mean."),
            warnings.end());
  EXPECT_NEAR(st["parameters"].toArray()[0].toObject()["value"].toDouble(), std::exp(10.0),
              1e-6 * std::exp(10.0));

  // The text output prints the same after the report.
  const Outcome text = Batch({"--model", "4", "--run", "sv", Example("static-dynamic-complex.mrl")});
  const std::size_t report = text.out.find("Se\t");
  const std::size_t statistics = text.out.find("  statistics:\n");
  ASSERT_NE(statistics, std::string::npos);
  EXPECT_LT(report, statistics);
  EXPECT_NE(text.out.find("warning: K ended at a range limit of the solver", statistics), std::string::npos);
  EXPECT_NE(text.out.find("residual variance s² ", statistics), std::string::npos);
}

TEST(BatchStatistics, ProfileGivesIntervalsAroundTheValues) {
  const Outcome o = Batch(
      {"--json", "--profile", "--run", "normalize", "--run", "sv", Example("static-dynamic-complex.mrl")});
  const QJsonArray parameters =
      Json(o)["runs"].toArray()[0].toObject()["statistics"].toObject()["parameters"].toArray();
  ASSERT_EQ(parameters.size(), 2);
  for (const auto& p : parameters) {
    const QJsonObject par = p.toObject();
    const QJsonArray profile = par["profile95"].toArray();
    ASSERT_EQ(profile.size(), 2) << par["name"].toString().toStdString();
    EXPECT_LT(profile[0].toDouble(), par["value"].toDouble());
    EXPECT_GT(profile[1].toDouble(), par["value"].toDouble());
  }
  EXPECT_NE(Batch({"--help"}).out.find("--profile"), std::string::npos);
}

TEST(BatchOutput, WritesFigureViewsAndCsvTables) {
  const auto dir = std::filesystem::temp_directory_path() / "morlan_batch_figures";
  std::filesystem::remove_all(dir);
  const Outcome o = Batch({"--figures", dir.string(), "--csv", dir.string(), "--run", "normalize", "--run",
                           "decay", "--run", "sv", Example("two-site.mrl")});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  for (const char* f : {"Graph1.png", "Graph1.svg", "Graph1.pdf", "Graph2.png", "Graph2.svg", "Graph2.pdf",
                        "Graph2-residuals.png", "Graph2-residuals.svg", "Graph2-residuals.pdf",
                        "SpreadSheet1.csv", "SpreadSheet2.csv", "Results.csv"})
    EXPECT_GT(std::filesystem::file_size(dir / f), 0u) << f;
  const std::string text = morlan::test::FileBytes(dir / "Results.csv");
  EXPECT_EQ(text.rfind("Method,Model,K or F,", 0), 0u) << text;
  EXPECT_NE(text.find("\r\nDecay,12,"), std::string::npos) << text;
  EXPECT_NE(text.find("\r\nSV,12,"), std::string::npos) << text;
}

TEST(BatchOutput, WritesFiguresAtTheSizeAsked) {
  const auto dir = std::filesystem::temp_directory_path() / "morlan_batch_figure_size";
  std::filesystem::remove_all(dir);
  const Outcome o = Batch({"--figures", dir.string(), "--figure-size", "400x300@96", "--run", "normalize",
                           Example("dynamic-5ns.mrl")});
  ASSERT_EQ(o.code, ExitCode::Ok) << o.out << o.err;
  EXPECT_EQ(QImage(QString::fromStdString((dir / "Graph1.png").string())).size(), QSize(400, 300));
  EXPECT_FALSE(std::filesystem::exists(dir / "Graph2.png"));  // not shown after a normalization
}

TEST(BatchOutput, NeedsAFolderForFiguresAndCsvAndASizeInRange) {
  for (const char* option : {"--figures", "--csv", "--figure-size"}) {
    const Outcome o = Batch({Example("two-site.mrl"), option});
    EXPECT_EQ(o.code, ExitCode::Usage) << option;
  }
  for (const char* size : {"1600x1200", "0x100@96", "100x100@5", "100x100@96x", "axb@c", "+400x300@96",
                           "400x 300@96", "4e2x300@96"}) {
    const Outcome o = Batch({Example("two-site.mrl"), "--figure-size", size});
    EXPECT_EQ(o.code, ExitCode::Usage) << size;
    EXPECT_NE(o.err.find("--figure-size takes WIDTHxHEIGHT@DPI"), std::string::npos) << o.err;
  }
}

// No tolerance to meet and the largest iteration limit: without a time
// limit either fit would run for hours.
TEST(BatchRefusals, ATimeoutStopsAFitThatWouldNotEndAndEndsTheRun) {
  for (const std::vector<std::string>& commands :
       {std::vector<std::string>{"--run", "sv"}, {"--run", "normalize", "--run", "decay"}}) {
    std::vector<std::string> args = {"--json", "--timeout", "1", "--set", "Iteration=2147483647",
                                     "--set",  "residual=0"};
    args.insert(args.end(), commands.begin(), commands.end());
    args.insert(args.end(), {"--run", "calc-sv", Example("dynamic-5ns.mrl")});
    const Outcome o = Batch(args);
    EXPECT_EQ(o.code, ExitCode::Refused) << commands.back();
    EXPECT_EQ(o.err, "morlan-batch: The analysis was stopped after 1 s.\n");
    const QJsonObject json = Json(o);
    EXPECT_EQ(json["messages"].toArray().last().toString(), "The analysis was stopped after 1 s.");
    const QJsonArray runs = json["runs"].toArray();
    ASSERT_FALSE(runs.isEmpty());
    EXPECT_EQ(runs.last()["status"].toInt(), 1) << "stopped as STOP stops";
    EXPECT_EQ(json["results"].toArray().size(), 1) << "the stopped fit's row, and no calc-sv after it";
  }
  EXPECT_EQ(Batch({"--timeout", "0", "doc.mrl"}).code, ExitCode::Usage);
  EXPECT_EQ(Batch({"--timeout", "1.5", "doc.mrl"}).code, ExitCode::Usage);
}

TEST(BatchOptions, AnEmptyOutputNameIsAUsageError) {
  for (const char* option : {"--save", "--plots", "--tables", "--figures", "--csv"}) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{option, "", Example("two-site.mrl")},
          {std::string(option) + "=", Example("two-site.mrl")}}) {
      const Outcome o = Batch(args);
      EXPECT_EQ(o.code, ExitCode::Usage) << option;
      EXPECT_NE(o.err.find(std::string(option) + " takes a "), std::string::npos) << o.err;
    }
  }
  EXPECT_EQ(Batch({"--figure-size", "10001x100@96", "doc.mrl"}).code, ExitCode::Usage);
  EXPECT_EQ(Batch({"--figure-size", "100x10001@96", "doc.mrl"}).code, ExitCode::Usage);
  EXPECT_EQ(Batch({"--max-document-size", "0", "doc.mrl"}).code, ExitCode::Usage);
  EXPECT_EQ(Batch({"--max-document-size", "1.5", "doc.mrl"}).code, ExitCode::Usage);
}

TEST(BatchRefusals, AFieldSetToANumberBeyondDoublesIsRefusedBeforeAnyCommand) {
  const Outcome o = Batch({"--set", "K=1e309", "--model", "2", "--run", "sv", Example("dynamic-5ns.mrl")});
  EXPECT_EQ(o.code, ExitCode::Refused);
  EXPECT_NE(o.out.find("message: The value of K is not a finite number.\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("== sv"), std::string::npos) << "no command ran";
  for (const char* word : {"inf", "nan", "Inf", "NaN"})
    EXPECT_EQ(o.out.find(word), std::string::npos) << o.out;
}

// A model that cannot be evaluated at the start: what would be inf and nan
// (the statistics' S, the curve's table) shows as nothing.
TEST(BatchOutput, ShowsNoInfiniteOrUndefinedNumbers) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("batch_test_nonfinite_" + std::to_string(::getpid()));
  std::string all;
  for (const char* command : {"sv", "calc-sv"}) {
    const Outcome o =
        Batch({"--model", "2", "--set", "K=1e300", "--set", "kq1=1e300", "--run", command, "--csv",
               (dir / "csv").string(), "--tables", (dir / "tables").string(), Example("dynamic-5ns.mrl")});
    EXPECT_NE(o.out.find("message: An arithmetic error"), std::string::npos) << o.out;
    all += o.out;
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "tables" / "SpreadSheet2.tsv"));
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) all += test::FileBytes(entry.path());
  for (const char* word : {"inf", "nan", "Inf", "NaN"}) EXPECT_EQ(all.find(word), std::string::npos) << all;
  std::filesystem::remove_all(dir);
}

TEST(BatchOutput, JsonIsValidUtf8WhateverBytesAPathHolds) {
  const std::string path = std::string("/nonexistent/caf\xE9\xFF.mrl");
  const Outcome o = Batch({"--json", path});
  EXPECT_EQ(o.code, ExitCode::Refused);
  const QJsonObject json = Json(o);
  ASSERT_EQ(json["messages"].toArray().size(), 1);
  EXPECT_TRUE(
      json["messages"].toArray()[0].toString().contains(QStringLiteral("/nonexistent/caf\uFFFD\uFFFD.mrl")))
      << o.out;
  // The failed open on the error output (the path's bytes as they are, the
  // system's reason in the language of the locale), then the note about the
  // JSON.
  EXPECT_EQ(o.err,
            "morlan-batch: The document \"" + path + "\" was not opened: the file cannot be opened (" +
                std::strerror(ENOENT) +
                ").\nmorlan-batch: some texts are not UTF-8; their bytes are shown as U+FFFD in the JSON "
                "output\n");

  const struct {
    std::string text, whole;
    std::size_t replaced;
  } cases[] = {
      {"plain \xCE\xA6 \xF0\x9F\x98\x80", "plain \xCE\xA6 \xF0\x9F\x98\x80", 0},
      {"cut \xCE", "cut \xEF\xBF\xBD", 1},
      {"overlong \xC0\xAF", "overlong \xEF\xBF\xBD\xEF\xBF\xBD", 2},
      {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 3},
      {"beyond \xF4\x90\x80\x80", "beyond \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 4},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(WholeUtf8(text), c.replaced) << c.text;
    EXPECT_EQ(text, c.whole);
  }
}

TEST(BatchRefusals, ADocumentLargerThanTheLimitIsNotOpened) {
  const auto path =
      std::filesystem::temp_directory_path() / ("batch_test_large_" + std::to_string(::getpid()) + ".mrl");
  std::string bytes = test::FileBytes(Example("two-site.mrl"));
  bytes += std::string((std::size_t{1} << 20) + 1 - bytes.size() % (std::size_t{1} << 20), '\r');
  std::ofstream(path, std::ios::binary) << bytes;
  // Above 1 MiB: refused under a limit of 1, opened under 2.
  const Outcome refused = Batch({"--max-document-size", "1", path.string()});
  EXPECT_EQ(refused.code, ExitCode::Refused);
  EXPECT_NE(refused.out.find("was not opened: it is larger than 1 MiB."), std::string::npos) << refused.out;
  EXPECT_EQ(Batch({"--max-document-size=2", path.string()}).code, ExitCode::Ok);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace morlan::batch

namespace morlan::batch {
namespace {

// The comparison's optimum of every model on the Stern-Volmer data of
// `doc`, by model: its constants (name → value) and its residual sum.
std::map<int, QJsonObject> ComparedModels(const std::string& doc) {
  std::map<int, QJsonObject> models;
  const QJsonObject j = Json(Batch({"--compare", "sv", "--json", doc}));
  for (const QJsonValue m : j["comparison"].toObject()["models"].toArray())
    models[m.toObject()["model"].toInt()] = m.toObject();
  return models;
}

// A Stern-Volmer fit of `model` by `solver` in `logMode`, with `sets`.
QJsonObject SternVolmerRun(const std::string& doc, int model, const char* solver, const char* logMode,
                           const std::vector<std::string>& sets) {
  std::vector<std::string> args{"--model", std::to_string(model), "--logmode", logMode, "--solver", solver};
  for (const std::string& s : sets) args.insert(args.end(), {"--set", s});
  args.insert(args.end(), {"--run", "sv", "--json", doc});
  return Json(Batch(args))["runs"].toArray().last().toObject();
}

double Sse(const QJsonObject& run) { return run["statistics"].toObject()["sse"].toDouble(); }

TEST(BatchSolver, TheDampedSolverStartedAtTheComparisonsOptimumStaysThere) {
  // The static-and-dynamic fit in log mode: started at its optimum, the
  // Gauss-Newton iteration walks away from it.
  const std::string doc = Example("static-dynamic-complex.mrl");
  std::map<int, QJsonObject> compared = ComparedModels(doc);
  for (const int model : {3, 8, 12}) {
    const QJsonObject& best = compared[model];
    std::vector<std::string> sets;
    const QJsonObject constants = best["constants"].toObject();
    for (const QString& name : constants.keys()) {
      // The two-site constants are typed into kq1 and kq2.
      const std::string field = model == 12 && name == "kq2"    ? "kq1"
                                : model == 12 && name == "kq22" ? "kq2"
                                                                : name.toStdString();
      sets.push_back(field + "=" + QString::number(constants[name].toDouble(), 'g', 17).toStdString());
    }
    for (const char* logMode : {"0", "1"}) {
      const QJsonObject run = SternVolmerRun(doc, model, "lm", logMode, sets);
      EXPECT_EQ(run["status"].toInt(), 1) << model;
      EXPECT_NEAR(Sse(run), best["sse"].toDouble(), 1e-9 * best["sse"].toDouble())
          << "model " << model << " in log mode " << logMode;
    }
  }
}

TEST(BatchSolver, TheDampedSolverFromTheExamplesPanelReachesTheComparisonsOptimum) {
  // Where the Gauss-Newton iteration from the same panel ends far above
  // it (static-dynamic-complex models 6, 11, 12 and 13: 6 to 7e6 times
  // the lowest sum) as well as where it gets there. Not model 6 on
  // static-dynamic-complex in log mode 0: its kq1 runs off to 1e24 there
  // (workflows' DampedSolverOnTheExamples lists the cases a local fit
  // reaches, and this one among those it misses).
  struct Case {
    const char* doc;
    std::vector<int> models;
  };
  const Case cases[] = {
      {"static-dynamic-complex.mrl", {1, 3, 4, 5, 7, 8, 9, 11, 12, 13}},
      {"three-component-reference.mrl", {1, 4, 5, 8, 9, 11, 12, 13}},
      {"multistep-poisson.mrl", {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13}},
  };
  for (const Case& c : cases) {
    std::map<int, QJsonObject> compared = ComparedModels(Example(c.doc));
    for (const int model : c.models) {
      const QJsonObject& best = compared[model];
      const QJsonObject run = SternVolmerRun(Example(c.doc), model, "lm", "0", {});
      EXPECT_NEAR(Sse(run), best["sse"].toDouble(), 2e-4 * best["sse"].toDouble())
          << c.doc << " model " << model;
    }
  }
}

}  // namespace
}  // namespace morlan::batch
