// What the two analyzers' fits share: the solver state with its setters,
// the model number and probe concentration, the result constants with
// their getters, the verdict, and the parts of the report that read
// alike. No window: an analyzer shows its fit in one (AnalyzerShell),
// and a command that fits on its own account uses the fit alone.
//
// The setters copy their arguments without validation. setLogMode must
// come before setInitialParameter and setAboveZero, which depend on it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "core/analyzer_view.h"
#include "core/model_catalogue.h"
#include "core/platform.h"
#include "fitting/solver.h"
#include "fitting/solver_state.h"

namespace morlan {

class AnalyzerBase {
 public:
  AnalyzerBase() = default;
  AnalyzerBase(const AnalyzerBase&) = delete;
  AnalyzerBase& operator=(const AnalyzerBase&) = delete;

  void setLogMode(std::int16_t mode);
  void setModel(std::int32_t model);
  void setConcentrationofProbe(double Cp);
  void setIteration(std::int32_t n);
  void setStatus(std::int32_t status);
  void setExenum(std::int32_t n);
  void setTolerance(double tolerance);
  // The solver the fits run (Gauss-Newton unless set).
  void setSolverMethod(SolverMethod method) { method_ = method; }
  SolverMethod solverMethod() const { return method_; }
  // How the last fit ended (kConverged before the first).
  const SolverSummary& LastSummary() const { return summary_; }
  // Log mode 0: the values themselves; log mode 1: ln of each positive
  // value, a slot whose value is 0 or below keeps what it held; other
  // modes store the count only.
  void setInitialParameter(std::int32_t count, double p1, double p2, double p3);
  void setFixation(std::int32_t f1, std::int32_t f2, std::int32_t f3);
  // Log mode 0: the flags as given; log mode 1: all 0, since a logarithm
  // may take any sign; other modes change nothing.
  void setAboveZero(std::int32_t z1, std::int32_t z2, std::int32_t z3);

  // Result constants as the last report stored them; a constant the
  // model of that report does not name keeps its earlier value.
  double getF() const { return F_; }
  double getK() const { return K_; }
  double getkq1() const { return kq1_; }
  double getkq2() const { return kq2_; }
  double getkq22() const { return kq22_; }
  // "OK", "not satisfied", "*" for status 1, 2, 3; empty otherwise.
  std::string getError() const;
  std::int32_t getStatus() const { return state_.Status; }
  double getExenum() const { return state_.exenum; }

  // STOP: the running fit ends after the iteration in progress.
  void cmdSTOP_Click() { StopRequested_ = -1; }
  bool StopRequested() const { return StopRequested_ != 0; }

  // Read access for the workflows and tests.
  const GaussNewtonState& SolverState() const { return state_; }
  std::int32_t Model() const { return model_; }
  double ConcProbe() const { return ConcProbe_; }
  const std::string& ReportText() const { return ReportText_; }

 protected:
  ~AnalyzerBase() = default;

  // Param(1..3) as the models read them: e^x in log mode 1. The
  // exponentials are kept per slot and taken again only for a slot whose
  // value changed, since a difference step moves one slot at a time.
  ParamVector EffectiveParameters() const;

  // Runs the solver over `points` residuals (callable as a
  // ParamResiduals) in the analyzer's window (RunInWindow with its
  // progress bar, `pump` and `messages`); returns the completed
  // iterations.
  template <class Residuals>
  std::int32_t RunIterations(AnalyzerView& view, EventPump& pump, MessageBox& messages, std::size_t points,
                             Residuals residuals, const std::int16_t* stopRequested, bool passEvents = false,
                             double pointCost = kDefaultPointCost) {
    return RunProblem(view, pump, messages, StateProblem(state_, points, std::move(residuals), pointCost),
                      stopRequested, passEvents);
  }
  // The same for a problem made from the state (StateProblem).
  std::int32_t RunProblem(AnalyzerView& view, EventPump& pump, MessageBox& messages,
                          const FitProblem& problem, const std::int16_t* stopRequested, bool passEvents);

  // Param(1..3) of `slots` as the models read them: e^x in log mode 1.
  ParamVector EffectiveParameters(const ParamVector& slots) const;

  // Starts ReportText with the model line, stores the constants `method`
  // fits in the model from `c` into the result fields and appends one
  // line each under the catalogue's label, then the iteration line.
  void BeginReport(AnalysisMethod method, const ParamVector& c);

  GaussNewtonState state_;
  SolverMethod method_ = SolverMethod::kGaussNewton;
  SolverSummary summary_;
  std::int16_t StopRequested_ = 0;  // true = -1; a fit clears it when it starts
  std::int32_t model_ = 0;
  double ConcProbe_ = 0;
  double K_ = 0, F_ = 0, kq1_ = 0, kq2_ = 0, kq22_ = 0;
  std::string ReportText_;

 private:
  double& ResultField(ModelConstant constant);

  mutable ParamVector expSlots_{};   // the slot values last taken e^x of
  mutable ParamVector expValues_{};  // e^x of them
  mutable bool expValid_ = false;
};

}  // namespace morlan
