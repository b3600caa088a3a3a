#include "fitting/fit_report.h"

#include "core/number_pattern.h"
#include "core/number_text.h"
#include "fitting/solver_state.h"

namespace morlan {

std::string ModelLine(std::int32_t model) { return "Model " + SignBlankText(model) + kCrLf; }

std::string IterationLine(double exenum) { return "Exe num. : " + SignBlankText(exenum) + kCrLf; }

std::string ValueLine(std::string_view label, double value, std::string_view pattern) {
  return std::string(label) + "\t" + FormatShown(value, pattern) + kCrLf;
}

std::string VerdictLines(std::int32_t status) {
  switch (status) {
    case kStatusLimitExceeded:
      return std::string("Tolerance has not been satisfied.") + kCrLf + "Please increase the iteration." +
             kCrLf;
    case kStatusReducedSolve:
      return std::string("This fitting result may be doubltful.") + kCrLf +
             "Please try another initial parameters." + kCrLf;
    default:
      return {};
  }
}

std::string VerdictText(std::int32_t status) {
  switch (status) {
    case kStatusNormal:
      return "OK";
    case kStatusLimitExceeded:
      return "not satisfied";
    case kStatusReducedSolve:
      return "*";
    default:
      return {};
  }
}

}  // namespace morlan
