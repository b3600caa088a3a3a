// "Compare Models": every model that applies to the analysis, each fitted
// from starting values of its own (model_estimation.h), ranked by AICc.
// Nothing is written to the result table, the session's analyzers and
// their reports stay as they are.
#pragma once

#include <string>

#include "fitting/model_comparison.h"
#include "workflows/session.h"

namespace morlan {

// The presets of the models to compare: "Homogeneous solution" (the
// models without micellar statistics) and "All models".
std::vector<int> HomogeneousSolutionModels();
std::vector<int> AllModels();

inline constexpr char kNoModelsToCompareMessage[] = "Choose at least one model to compare.";

// The status-bar line after a comparison.
std::string ComparisonStatusLine(const ModelComparison& c);

// (Session refuses it while another run is busy.) Refuses with
// kNoModelsToCompareMessage when none of the session's models to compare
// can be analysed by `method`. Reads the sheet as the analysis of
// `method` does and refuses with its messages ("You must input intensity
// data.", "Please Input Cp value above zero.", "Please Normalize the
// data."); then fits each of the session's models to compare that
// `method` can analyse, every constant free, whatever the fix boxes say,
// and names the data it compared (the columns, and for the Stern-Volmer
// data the range of [Q]). Before each model it
// reports progress and lets pending events run; a stop request seen
// there ends the comparison with the models fitted so far. The result
// goes to Session::LastComparison.
CommandStatus RunCompareModels(Session& s, AnalysisMethod method);

// "Use this model": selects the model of row `row` of the last
// comparison and writes its constants into the fields of its slots.
void UseComparedModel(Session& s, std::size_t row);

}  // namespace morlan
