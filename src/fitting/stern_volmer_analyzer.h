// The Stern-Volmer fit: a quenching model's relation for I0/I against
// the total quencher concentration, with its data, state and report, and
// no window; and the Stern-Volmer analyzer, that fit shown in its window
// (caption "Stern-Volmer Analyzer", a model label, a report box, a
// progress bar and OK; no STOP).
//
// The data are the points (DX(i), DY(i)), i = 1..Datanumber, each with
// unit weight. The slots hold the constants as SternVolmerRelation lays
// them out by model (stern_volmer_models.h).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "core/model_functions.h"
#include "fitting/analyzer_base.h"
#include "fitting/analyzer_shell.h"

namespace morlan {

inline constexpr int kSternVolmerPoints = 101;  // DX, DY, Fity: 0..100

class SternVolmerFit : public AnalyzerBase, public SternVolmerModelFunction {
 public:
  // The iteration limit 100, the tolerance 0.0001, log mode 0, and the
  // data closed to setDX and setDY.
  SternVolmerFit();

  // Datanumber = n and opens the data to setDX and setDY.
  void setDatanumber(std::int32_t n);
  // DX(i) or DY(i) = value, only once setDatanumber has been called and
  // only for i in 0..100.
  void setDX(double value, std::int32_t i);
  void setDY(double value, std::int32_t i);
  void setTauZero(double tau0) { TauZero_ = tau0; }

  // The relation of the current model at x (a total quencher
  // concentration, M).
  double getfvalue(double x) override;
  // The relation at x with the slots `slots` in place of the fitted ones.
  double RelationAt(const ParamVector& slots, double x) const;
  // Fity(i) = the model at DX(i) for i = 1..Datanumber; returns Fity.
  std::array<double, kSternVolmerPoints> getFity();

  // The statistics pass: returns R2 = 1 - SSres / SStot (defined values
  // in fit_statistics.h).
  double getR2();
  // The residual pass: returns Se, the residual sum of squares.
  double getXaisqr();

  // Builds, stores and returns the report: model, constants (stored into
  // the result fields), iteration count, R2, Se and the verdict lines.
  std::string getResults();

  // The fitted points as the iteration sees them: their number, and the
  // residuals of points [begin, end) at the slots `slots` into
  // out[0..end - begin) (safe to call from several threads at once).
  std::size_t FittedPointCount() const;
  void FittedResiduals(const ParamVector& slots, std::size_t begin, std::size_t end, double* out) const;
  // What one of those residuals costs, in nanoseconds of one thread.
  double FittedPointCost() const { return kDefaultPointCost; }

  // 1 when point 1 is the zero-quencher reference (0, 1), which every
  // model meets by construction, so its residual carries no information
  // and the fit statistics leave it out; else 0.
  std::size_t ReferencePointCount() const;

  double TauZero() const { return TauZero_; }
  double Datanumber() const { return Datanumber_; }
  bool DataWritable() const { return DataWritable_ != 0; }

 protected:
  // The points 1..PointCount as the iteration sees them (point i + 1 at
  // index i).
  struct Points {
    const SternVolmerFit& sv;
    std::size_t Count() const;
    void Residuals(const ParamVector& slots, std::size_t begin, std::size_t end, double* out) const;
  };

 private:
  double ModelValue(int i);
  // Points 1..Datanumber that the arrays hold.
  int PointCount() const;

  double TauZero_ = 0;
  double Datanumber_ = 0;
  std::int16_t DataWritable_ = 0;
  std::array<double, kSternVolmerPoints> DX_{};
  std::array<double, kSternVolmerPoints> DY_{};
  std::array<double, kSternVolmerPoints> Fity_{};
  std::array<double, kSternVolmerPoints> d_{};  // DY - Fity of the last pass
  double SSres_ = 0;
  double SStot_ = 0;
  double R2_ = 0;
  double Se_ = 0;
};

class frmSternVolmerAnalyzer : public SternVolmerFit, public AnalyzerShell {
 public:
  // Loading the window captions it; the fit starts as SternVolmerFit.
  frmSternVolmerAnalyzer(AnalyzerView& view, EventPump& pump, MessageBox& messages, WindowOps& mainWindow);

  // The fit. Labels the window with the model, leaves OK and the report
  // box alone during the run, lets the window process pending events once
  // per iteration and ends after the iteration in which STOP was pressed,
  // then writes the report of getResults and enables OK. Returns the
  // number of completed iterations.
  std::int32_t GAUSSNEWTON();
  // The report box receives getResults().
  void ShowResult();
};

}  // namespace morlan
