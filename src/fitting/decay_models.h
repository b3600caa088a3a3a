// The decay-curve models: the fluorescence decay that a quenching model
// predicts at time t and total quencher concentration Q, built from the
// unquenched decay of the 0 mol dm-3 column.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/worksheet.h"
#include "fitting/solver_state.h"

namespace morlan {

// 1·2·…·floor(n) as a product of doubles, left to right; 1 for n < 1.
double Factorial(double n);

// The model intensity I(t, Q) of `model` (1..13) with the constants
// p(1..3) as the model reads them (K or F, kq1, kq2), the probe
// concentration Cp and the components 1..Component of `reference` (its
// amplitudes A and rates Rate; a Component above 3 counts as 3).
//
// Models 5 and 9, numbers outside 1..13, and a three-component reference
// in models 12 and 13 give 0. Nothing guards the arithmetic: p1 = 0 in
// models 2 to 4 gives NaN, overflowing exponentials give infinities.
double DecayIntensity(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      double t, double Q);
// e^(-rate·t) over a grid of times, kept per rate. At one set of
// constants, the decays whose rate does not depend on Q (e^(-(k + kq1)·t),
// the Poisson terms) are the same in every column, so the columns of a
// pass share them; kept from pass to pass, the cache also serves the rates
// the next set of constants shares with the last (a difference step in one
// constant leaves the others' decays as they were). A rate's entry depends
// on the rate and the grid's times alone: the cache serves any constants
// and reference while the grid's times stay as they are.
class DecayCache {
 public:
  // `everyRate`: a cache kept from pass to pass keeps the decays whose rate
  // depends on Q as well (one column's, asked for again by the passes that
  // leave the rate's constants alone); one of a single pass computes them
  // where they are used.
  DecayCache(const double* grid, std::size_t n, bool everyRate = false);
  DecayCache(const DecayCache&) = delete;
  DecayCache& operator=(const DecayCache&) = delete;
  const double* Grid() const { return grid_; }
  bool EveryRate() const { return everyRate_; }
  // e^(-rate·grid[i]) for i < n, computed the first time it is asked for;
  // valid until NextPass has been called twice more.
  const double* Get(double rate);
  // Begins the next pass: entries of passes before the last may then be
  // dropped to make room.
  void NextPass() { ++pass_; }

 private:
  static constexpr std::uint32_t kEmpty = 0xffffffffu;
  static constexpr std::uint64_t kDropped = ~std::uint64_t{0};
  static constexpr std::size_t kSlab = 32;  // entries per allocation
  // Values kept before the entries of older passes are dropped (2 MB).
  static constexpr std::size_t kKeptValues = std::size_t{1} << 18;
  double* Values(std::uint32_t entry) { return slabs_[entry / kSlab].get() + (entry % kSlab) * n_; }
  std::uint32_t Find(std::uint64_t bits) const;
  std::uint32_t Insert(std::uint64_t bits);
  void Rebuild(std::size_t slots);
  // Drops the entries no pass since the one before the last asked for.
  void DropOld();

  const double* grid_;
  std::size_t n_;
  bool everyRate_;
  std::uint64_t pass_ = 0;
  std::vector<std::unique_ptr<double[]>> slabs_;  // entries never move
  std::vector<std::uint64_t> rates_;              // each entry's rate (bits)
  std::vector<std::uint64_t> used_;               // the last pass that asked for it
  std::vector<std::uint32_t> after_;              // the entry asked for after it last time
  std::vector<std::uint32_t> free_;               // dropped entries, to be used again
  std::size_t live_ = 0;
  // Open addressing by the rate's bits (a power of two, at most half
  // full): the entry, or kEmpty.
  std::vector<std::uint32_t> table_;
  std::uint32_t last_ = kEmpty;  // the entry asked for last
};

// The same at the n times t[0..n), into I[0..n), bit for bit as
// DecayIntensity at each of them: what depends on Q alone is computed once
// and each exponential over all the times at once. With a cache, t must
// lie in its grid, and p and reference must be those of the cache's other
// users.
void DecayIntensities(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      const double* t, std::size_t n, double Q, double* I, DecayCache* cache = nullptr);

// One exponential of a decay law: weight · e^(-rate·t), rate in s-1.
struct DecayTerm {
  double weight = 0;
  double rate = 0;
};

// The decay law DecayIntensity evaluates, as the sum of exponentials it
// is: I(t, Q) = Σ weight · e^(-rate·t) over the terms, built with the same
// shared quantities (free quencher, quencher-free fraction, the Poisson
// weights and their truncation), so that a fit to raw histograms can
// convolve each term with an instrument response. The sums group their
// products differently, so the two agree to rounding, not bit for bit.
// Terms of weight 0 are left out; models without a decay form give none.
std::vector<DecayTerm> DecayTerms(std::int32_t model, const ParamVector& p, double Cp,
                                  const DataColumn& reference, double Q);

// Readies what the columns at the concentrations Q[0..n) share across
// their points at the constants p (e^(-K·Q) of models 6, 7, 8, 10 and
// 11) for the DecayIntensities calls that follow on this thread, all in
// vectors at once where one column at a time would wait for each. Only
// their speed changes, not their bits.
void PrepareDecayColumns(std::int32_t model, const ParamVector& p, const double* Q, std::size_t n);

// What the model function hands out for an intensity: Log10 of it (0 for
// I <= 0), except that NaN stays NaN, so that a fit recognises a model it
// cannot evaluate instead of reading it as the value 0.
double DecayLogValue(double intensity);
// DecayLogValue of values[0..n), in place, bit for bit.
void DecayLogValues(double* values, std::size_t n);

}  // namespace morlan
