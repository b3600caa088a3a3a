#include "decays/decay_curve.h"

namespace morlan {

DecayRead DecayRefusal(const std::string& file, const std::string& where, const std::string& what) {
  DecayRead r;
  r.error = file + ": " + (where.empty() ? "" : where + ": ") + what;
  return r;
}

}  // namespace morlan
