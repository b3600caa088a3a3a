// The fit statistics of an analyzer at its final parameters: the
// residuals are those its fit minimised (decay curves: every fitted point
// of columns 2..DataCount in log10 intensity; Stern-Volmer: the points
// 1..Datanumber but the zero-quencher reference point (0, 1), whose
// residual is 0 at any constants, so it counts in neither N nor the
// degrees of freedom), the free constants are its slots 1..ParamCount that are
// not fixed, taken in the units the result table shows (e^slot in log
// mode); a constant held positive (log mode, or AboveZero) gets its
// interval on the log scale. Nothing of the analyzer changes: the slots are put back exactly,
// and no report, result field or window is touched.
#pragma once

#include <cstdint>
#include <vector>

#include "core/model_catalogue.h"
#include "fitting/analyzer_base.h"
#include "fitting/confidence_band.h"
#include "fitting/decay_curve_analyzer.h"
#include "fitting/fit_uncertainty.h"
#include "fitting/stern_volmer_analyzer.h"

namespace morlan {

// The decay-curve fit's points are no measurements: its statistics say so.
inline constexpr char kDecaySamplesNote[] =
    "The points are samples of the decay curves rebuilt from the sheet's components: the standard "
    "errors hold given those components and are no measurement uncertainty.";

struct StatisticsOptions {
  bool profile = false;  // also the 95 % profile-likelihood intervals
};

FitStatistics AnalyzerFitStatistics(DecayCurveFit& analyzer, const StatisticsOptions& options = {});
FitStatistics AnalyzerFitStatistics(SternVolmerFit& analyzer, const StatisticsOptions& options = {});

// Adds the profile intervals to statistics computed earlier for the same
// analyzer, which must still stand at the same parameters.
void AddProfileIntervals(DecayCurveFit& analyzer, FitStatistics& statistics);
void AddProfileIntervals(SternVolmerFit& analyzer, FitStatistics& statistics);

// The 95 % confidence band of the fitted Stern-Volmer relation at `xs`
// (ConfidenceBand), with `statistics` from AnalyzerFitStatistics of the
// same fit.
std::vector<BandPoint> FittedRelationBand(const SternVolmerFit& analyzer, const FitStatistics& statistics,
                                          const std::vector<double>& xs);

// The result constant each free constant is handed out as, in the order
// of FitStatistics::parameters.
std::vector<ModelConstant> FreeModelConstants(DecayCurveFit& analyzer);
std::vector<ModelConstant> FreeModelConstants(SternVolmerFit& analyzer);

}  // namespace morlan
