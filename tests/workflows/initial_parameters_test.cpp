#include "workflows/initial_parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "session_fixture.h"
#include "workflows/decay_workflow.h"
#include "workflows/stern_volmer_workflow.h"

namespace morlan {
namespace {

using test::SessionFixture;

// Distinct inputs, and both fix boxes ticked, so every slot and flag shows
// where it came from.
constexpr double kK = 11, kKq1 = 22, kKq2 = 33, kF = 0.44;

Worksheet& Filled(Worksheet& ws, int model) {
  ws.Model = model;
  ws.input.InputK = kK;
  ws.input.InputKq1 = kKq1;
  ws.input.InputKq2 = kKq2;
  ws.input.InputF = kF;
  ws.FixKq2 = 1;
  ws.FixF = 1;
  return ws;
}

struct LayoutCase {
  int model;
  std::optional<InitialParameters> decay;
  std::optional<InitialParameters> sternVolmer;
};

TEST(InitialParameters, FollowTheSlotLayoutOfEachModel) {
  const std::vector<LayoutCase> cases = {
      {0, std::nullopt, std::nullopt},
      {1, InitialParameters{1, kKq2, 0, 0, 1, 0, 0}, InitialParameters{1, kKq2, 0, 0, 1, 0, 0}},
      {2, InitialParameters{3, kK, kKq1, kKq2, 0, 0, 0}, InitialParameters{3, kK, kKq1, kKq2, 0, 0, 1}},
      {3, InitialParameters{2, kK, kKq2, 0, 0, 1, 0}, InitialParameters{2, kK, kKq2, 0, 0, 1, 0}},
      {4, InitialParameters{2, kK, kKq1, 0, 0, 0, 0}, InitialParameters{2, kK, kKq1, 0, 0, 0, 0}},
      {5, std::nullopt, InitialParameters{1, kK, 0, 0, 0, 0, 0}},
      {6, InitialParameters{3, kK, kKq1, kKq2, 0, 0, 0}, InitialParameters{3, kK, kKq1, kKq2, 0, 0, 1}},
      {7, InitialParameters{2, kK, kKq2, 0, 0, 1, 0}, InitialParameters{2, kK, kKq2, 0, 0, 1, 0}},
      {8, InitialParameters{2, kK, kKq1, 0, 0, 0, 0}, InitialParameters{2, kK, kKq1, 0, 0, 0, 0}},
      {9, std::nullopt, InitialParameters{1, kK, 0, 0, 0, 0, 0}},
      {10, InitialParameters{3, kK, kKq1, kKq2, 0, 0, 0}, InitialParameters{3, kK, kKq1, kKq2, 0, 0, 1}},
      {11, InitialParameters{2, kK, kKq1, 0, 0, 0, 0}, InitialParameters{2, kK, kKq1, 0, 0, 0, 0}},
      {12, InitialParameters{3, kF, kKq1, kKq2, 1, 0, 1}, InitialParameters{3, kF, kKq1, kKq2, 1, 0, 1}},
      {13, InitialParameters{2, kF, kKq1, 0, 1, 0, 0}, InitialParameters{2, kF, kKq1, 0, 1, 0, 0}},
      {14, std::nullopt, std::nullopt},
  };
  for (const LayoutCase& c : cases) {
    Worksheet ws;
    Filled(ws, c.model);
    EXPECT_EQ(DecayInitialParameters(ws), c.decay) << "model " << c.model;
    EXPECT_EQ(SternVolmerInitialParameters(ws), c.sternVolmer) << "model " << c.model;
  }
}

TEST(GetParameterforDecayCurve, ReadsThePanelAndHandsTheModelsSlotsOver) {
  SessionFixture f;
  f.TypeField(PanelField::kq1, "2e8");
  f.TypeField(PanelField::kq2, "3e9 M-1s-1");
  f.TypeField(PanelField::K, "40");
  f.TypeField(PanelField::Iteration, "2.5");
  f.TypeField(PanelField::Tolerance, "1e-6");
  f.TypeField(PanelField::ConcProbe, "1e-5");
  f.TypeField(PanelField::F, "0.25");
  f.TypeField(PanelField::S, "0.5");
  f.ws.Model = 2;
  f.session.DecayAnalyzer.setLogMode(0);
  ASSERT_TRUE(GetParameterforDecayCurve(f.ws, f.session.DecayAnalyzer, f.views.messages));

  const InputValues& in = f.ws.input;
  EXPECT_EQ(in.InputKq1, 2e8);
  EXPECT_EQ(in.InputKq2, 3e9);
  EXPECT_EQ(in.InputK, 40);
  EXPECT_EQ(in.InputIteration, 2);
  EXPECT_EQ(in.InputTolerance, 1e-6);
  EXPECT_EQ(in.InputCp, 1e-5);
  EXPECT_EQ(in.InputF, 0.25);
  EXPECT_EQ(in.InputS, 0.5);
  const GaussNewtonState& st = f.session.DecayAnalyzer.SolverState();
  EXPECT_EQ(st.ParamCount, 3);
  EXPECT_EQ(st.Param[1], 40);
  EXPECT_EQ(st.Param[2], 2e8);
  EXPECT_EQ(st.Param[3], 3e9);
  EXPECT_EQ(st.AboveZero, (ParamFlags{0, 1, 1, 1}));

  f.TypeField(PanelField::Iteration, "3.5");
  GetParameterforDecayCurve(f.ws, f.session.DecayAnalyzer, f.views.messages);
  EXPECT_EQ(f.ws.input.InputIteration, 4);
}

TEST(GetParameterforDecayCurve, RefusesModelsWithoutDecayForm) {
  for (const auto& [model, message] : {std::pair{5, "Model 5 cannot be analyzed with decay curves."},
                                       std::pair{9, "Model 9 cannot be analyzed with decay curves."}}) {
    SessionFixture f;
    f.ws.Model = model;
    f.session.DecayAnalyzer.setLogMode(0);
    EXPECT_FALSE(GetParameterforDecayCurve(f.ws, f.session.DecayAnalyzer, f.views.messages));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{message});
    EXPECT_EQ(f.session.DecayAnalyzer.SolverState().ParamCount, 0);
    EXPECT_EQ(f.ws.input.InputK, 50);  // the panel was read all the same
  }
}

TEST(GetParameterforSternVolmer, RefusesAProbeConcentrationNotAboveZero) {
  for (const char* cp : {"0", "-1e-6", "none"}) {
    SessionFixture f;
    f.ws.input.InputF = -1;  // not read past the refusal
    f.TypeField(PanelField::ConcProbe, cp);
    f.TypeField(PanelField::S, "0.6");
    EXPECT_FALSE(GetParameterforSternVolmer(f.ws, f.session.SternVolmerAnalyzer, f.views.messages));
    EXPECT_EQ(f.Messages(), std::vector<std::string>{"Please Input Cp value above zero."});
    EXPECT_EQ(f.ws.input.InputS, 0.6);
    EXPECT_EQ(f.ws.input.InputKq2, 1e6);
    EXPECT_EQ(f.ws.input.InputF, -1);
    EXPECT_EQ(f.session.SternVolmerAnalyzer.SolverState().ParamCount, 0);
  }
}

TEST(GetParameterforSternVolmer, HandsOverInLogModeAsLogarithms) {
  SessionFixture f;
  f.ws.Model = 13;
  f.session.SternVolmerAnalyzer.setLogMode(1);
  ASSERT_TRUE(GetParameterforSternVolmer(f.ws, f.session.SternVolmerAnalyzer, f.views.messages));
  const GaussNewtonState& st = f.session.SternVolmerAnalyzer.SolverState();
  EXPECT_EQ(st.ParamCount, 2);
  EXPECT_DOUBLE_EQ(st.Param[1], std::log(0.5));
  EXPECT_DOUBLE_EQ(st.Param[2], std::log(1e7));
  EXPECT_EQ(st.AboveZero, (ParamFlags{0, 0, 0, 0}));
  EXPECT_EQ(f.ws.input.InputIteration, 100);
  EXPECT_EQ(f.ws.input.InputTolerance, 0.0001);
}

}  // namespace
}  // namespace morlan
