// The decay-curve fit: a quenching model's constants fitted to the decay
// curves of all data columns at once, comparing log10 intensities, with
// its state and report, and no window; and the decay-curve analyzer, that
// fit shown in the small window of its progress and report (caption
// "DecayCurveAnalyzer", a report box, a progress bar, OK and STOP).
//
// The model is built from the unquenched decay of column 1 of the
// worksheet's DataColumns; every point 0..LastPoint of columns
// 2..DataCount is a data point, its observed value the column's LogI.
// The report's statistics run over columns 1..DataCount and write each
// column's FitLogI, SSE and MeanLogI.
//
// Parameters by model (p1, p2, p3): 1 kq2; 2, 6, 10 K, kq1, kq2; 3, 7 K,
// kq2; 4, 8, 11 K, kq1; 12 F, kq2, kq22; 13 F, kq2. Models 5 and 9 have
// no decay-curve form and evaluate to 0.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/model_functions.h"
#include "core/worksheet.h"
#include "fitting/analyzer_base.h"
#include "fitting/analyzer_shell.h"
#include "fitting/decay_models.h"

namespace morlan {

// Points [first, second) of a fit.
using PointRange = std::pair<std::size_t, std::size_t>;

class DecayCurveFit : public AnalyzerBase, public DecayModelFunction {
 public:
  explicit DecayCurveFit(Worksheet& ws);

  // log10 of the model intensity at point i of `column` (time from
  // column 1, concentration from `column`); Log10's 0 for I <= 0, NaN
  // where the model cannot be evaluated. Model 10 lets pending events
  // run once per evaluation (LetEventsRun).
  double f(int i, const DataColumn& column) override;
  // The same at any time t (s) and concentration Q (M).
  double getfvalue(double t, double Q) override;

  // Builds, stores and returns the report: model, constants (stored into
  // the result fields), iteration count, R2, χ2 and the verdict lines;
  // recomputes the per-column statistics on the way.
  std::string getResults();
  // model = `model`; recomputes FitLogI, SSE and MeanLogI of every column
  // as getResults does, without a report.
  void CalcFity(std::int32_t model);

  // R2 and χ2 (the residual sum of squares Se) of the last report.
  double getR2() const { return R2_; }
  double getXaisqr() const { return ChiSquare_; }

  // The fitted points as the iteration sees them: their number, and the
  // residuals of points [begin, end) at the slots `slots` into
  // out[0..end - begin) (safe to call from several threads at once).
  std::size_t FittedPointCount() const;
  void FittedResiduals(const ParamVector& slots, std::size_t begin, std::size_t end, double* out) const;
  // What one of those residuals costs, in nanoseconds of one thread (for
  // the rule that shares a pass out over the cores).
  double FittedPointCost() const;
  // The same for each range [first, second) of `ranges` in turn, one
  // after the other into out, with the same bits: the columns' shared
  // decays are computed once for all of them, where one call per range
  // would compute them over whole columns for every range.
  void FittedResiduals(const ParamVector& slots, std::span<const PointRange> ranges, double* out) const;

 protected:
  // Where model 10, slow to evaluate, lets pending events run: nowhere
  // for a fit on its own, in the analyzer's window.
  virtual void LetEventsRun() {}

  // Points 0..LastPoint of columns 2..DataCount, one after the other, as
  // the iteration sees them.
  struct Points {
    struct Span {
      const DataColumn* column;
      std::size_t first;  // index of the column's point 0
      std::size_t count;
    };
    const DecayCurveFit& decay;
    std::vector<Span> spans;
    std::size_t total = 0;
    std::size_t longest = 0;  // points of the longest column
    std::size_t Count() const { return total; }
    void Residuals(const ParamVector& slots, std::size_t begin, std::size_t end, double* out) const;
    // Points [begin, end) at the model's own constants p, sharing `cache`.
    void Residuals(const ParamVector& p, std::size_t begin, std::size_t end, double* out,
                   DecayCache& cache) const;
  };
  Points FittedPoints() const;

 public:
  // The residuals of the fitted points at one set of slots after another,
  // on one thread, with the bits of FittedResiduals: the decays a set of
  // slots shares with the sets before it (a difference step in one
  // constant leaves the decays of the others as they were) are kept, not
  // computed again. Valid while the fit, its model and probe
  // concentration and the worksheet's columns stay as they are.
  class KeptResiduals {
   public:
    explicit KeptResiduals(const DecayCurveFit& decay);
    KeptResiduals(const KeptResiduals&) = delete;
    KeptResiduals& operator=(const KeptResiduals&) = delete;
    std::size_t Count() const;
    // The points of each fitted column, in their order.
    const std::vector<PointRange>& Columns() const { return columns_; }
    // Residuals of points [begin, end) at `slots` into out[0..end - begin).
    void Residuals(const ParamVector& slots, std::size_t begin, std::size_t end, double* out);

   private:
    const DecayCurveFit& decay_;
    Points points_;
    std::vector<PointRange> columns_;
    DecayCache cache_;
    ParamVector last_{};
    bool started_ = false;
  };

 private:
  double Evaluate(double t, double Q);
  // log10 of the model intensity at points from..from+n-1 of `column`
  // with the constants p, into out; `cache` holds the decays that the
  // columns share at p.
  void ColumnValues(const ParamVector& p, const DataColumn& column, std::size_t from, std::size_t n,
                    double* out, DecayCache& cache) const;
  // Columns 1..DataCount (within the records that exist).
  std::int32_t ColumnCount() const;
  // FitLogI, SSE and MeanLogI of columns 1..DataCount; returns the sum
  // of their residual sums as computed, before a sum that is not finite
  // is handed out as 0.
  double ColumnStatistics();

  Worksheet& ws_;
  double Se_ = 0;         // residual sum of squares over all columns
  double SStot_ = 0;      // total sum of squares about the grand mean
  double R2_ = 0;         // 1 - Se / SStot
  double ChiSquare_ = 0;  // reported as "χ2"; equal to Se
};

class frmDecayCurveAnalyzer : public DecayCurveFit, public AnalyzerShell {
 public:
  frmDecayCurveAnalyzer(Worksheet& ws, AnalyzerView& view, EventPump& pump, MessageBox& messages,
                        WindowOps& mainWindow);

  // The fit. Disables OK and clears the report box for the run, lets the
  // window process pending events once per iteration (STOP is seen at the
  // end of the iteration in progress), then writes the report of
  // getResults and enables OK. Returns the number of completed
  // iterations.
  std::int32_t GAUSSNEWTON();
  // The report box receives getResults().
  void ShowResult();

 private:
  void LetEventsRun() override { pump_.ProcessPendingEvents(); }
};

}  // namespace morlan
