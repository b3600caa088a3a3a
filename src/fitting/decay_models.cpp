#include "fitting/decay_models.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/elementary.h"
#include "core/number_text.h"
#include "fitting/free_quencher.h"

namespace morlan {
namespace {

// The series of models 10 and 11 ends once the Poisson probabilities add
// up to this much (or lambda^n passes kPowerBound, where e^-lambda has
// underflowed and they never will).
constexpr double kModel10Coverage = 0.99;
constexpr double kModel11Coverage = 0.95;
constexpr double kPowerBound = 1e200;
constexpr double kHuge = std::numeric_limits<double>::max();
// A rate constant up to this, times the number of a term, stays finite.
constexpr double kRateBound = 1e300;

// The points of one column are evaluated in blocks of this many, each
// exponential over a block at once.
constexpr std::size_t kBlock = 64;
using Block = std::array<double, kBlock>;

// out = e^x of the rate sum at each time, the rate formed first, then
// times -1 and t.
__attribute__((target_clones("avx512f", "avx", "default"))) void Decay(double rate, const double* t,
                                                                       std::size_t n, double* out) {
  for (std::size_t i = 0; i < n; ++i) out[i] = -rate * t[i];
  ExpArray(out, out, n);
}

// e^x, kept for the last x this thread asked for in each of kRecentExps
// places (found from its bits): the fraction e^(-K·Q) of a column, asked
// for again by every pass that leaves K alone (the difference steps of
// kq1 and kq2), costs as much on its own as a few points.
constexpr std::size_t kRecentExps = 256;  // a power of two
struct RecentEntry {
  std::uint64_t x = 0;
  bool known = false;
  double value = 0;
};
RecentEntry& RecentPlace(std::uint64_t bits) {
  thread_local std::array<RecentEntry, kRecentExps> recent;
  return recent[((bits * 0x9e3779b97f4a7c15u) >> 56) & (kRecentExps - 1)];
}
double RecentExp(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  RecentEntry& e = RecentPlace(bits);
  if (!e.known || e.x != bits) e = RecentEntry{bits, true, Exp(x)};
  return e.value;
}

// Where the exponentials of one block of times come from: a rate that
// depends on Q is taken over the block; one that does not (the same for
// every column at the same constants) comes from the cache when there is
// one. Each returns the exponentials, in `scratch` or in the cache.
struct BlockDecays {
  const double* t;
  std::size_t n;
  DecayCache* cache;   // null: everything computed
  std::size_t offset;  // of t in the cache's grid
  const double* Varying(double rate, double* scratch) const {
    if (cache != nullptr && cache->EveryRate()) return cache->Get(rate) + offset;
    Decay(rate, t, n, scratch);
    return scratch;
  }
  const double* Fixed(double rate, double* scratch) const {
    return cache != nullptr ? cache->Get(rate) + offset : Varying(rate, scratch);
  }
};

// The Poisson terms n = 1, 2, ... of models 10 and 11 with mean lambda =
// p1·Q: their probabilities P_n = lambda^n·E / n!, as many as the series
// takes to cover `coverage` (the n = 1 term always). They depend on
// neither the time nor the component, so one list serves them all.
std::vector<double> PoissonWeights(double p1, double Q, double E, double coverage) {
  const double lambda = p1 * Q;
  std::vector<double> weights;
  double c = E;
  double n = 1;
  // lambda^n of the test after a term is that of the next term: taken
  // once, kPowers of them at a time in vectors (the series runs to a few
  // hundred terms where e^-lambda is small).
  constexpr std::size_t kPowers = 8;
  std::array<double, kPowers> exponents{}, powers{};
  std::size_t next = kPowers;
  const auto powerOf = [&](double m) {
    if (next == kPowers) {
      for (std::size_t j = 0; j < kPowers; ++j) exponents[j] = m + static_cast<double>(j);
      PowersArray(lambda, exponents.data(), powers.data(), kPowers);
      next = 0;
    }
    return powers[next++];
  };
  double power = powerOf(n);
  // Factorial(n), its products taken one term further each time.
  double factorial = 1;
  do {
    if (n >= 2) factorial = factorial * n;
    const double P = power * E / factorial;
    weights.push_back(P);
    c = c + P;
    n = n + 1;
    power = powerOf(n);
  } while (power <= kPowerBound && c < coverage);
  return weights;
}

// PoissonWeights, kept for up to kRecentWeights (K, Q) this thread asked
// for: the passes of an iteration that step kq1 or kq2 ask again for the
// same K in every column, and a search over starting values asks for a
// dozen K at every Q in turn. Each (K, Q) has kWeightWays places, found
// from its bits. The reference stays valid until the next call.
constexpr std::size_t kRecentWeights = 1024, kWeightWays = 4;  // powers of two
const std::vector<double>& RecentPoissonWeights(double p1, double Q, double E, double coverage) {
  struct Entry {
    std::uint64_t p1 = 0, Q = 0;
    double coverage = -1;
    std::vector<double> weights;
  };
  thread_local std::array<Entry, kRecentWeights> recent;
  thread_local std::size_t replace = 0;
  const auto k = std::bit_cast<std::uint64_t>(p1), q = std::bit_cast<std::uint64_t>(Q);
  std::uint64_t hash = (k ^ (q * 0x9e3779b97f4a7c15u)) * 0xff51afd7ed558ccdu;
  hash ^= hash >> 29;
  const std::size_t set = hash & (kRecentWeights - kWeightWays);
  for (std::size_t way = 0; way < kWeightWays; ++way) {
    const Entry& e = recent[set + way];
    if (e.coverage == coverage && e.p1 == k && e.Q == q) return e.weights;
  }
  Entry& e = recent[set + (replace++ & (kWeightWays - 1))];
  e = Entry{k, q, coverage, PoissonWeights(p1, Q, E, coverage)};
  return e.weights;
}

// Adds A·(E·e^(-rate0·t) + sum over n of P_n·e^(-(k + n·kq1)·t)) to I:
// one component of models 10 and 11, the n = 0 term's rate chosen by the
// model. With `finiteDecays` (every e^(-(k + n·kq1)·t) of the block lies
// in [0, 1]) a term whose weight is 0 (e^-lambda underflowed) adds +0 to
// a sum of +0 or more: it is left out, with the same bits. Inlined into
// each vector form of BlockIntensities, which its sums then take.
[[gnu::always_inline]] inline void AddPoissonSeries(double A, double k, double rate0, bool rate0Fixed,
                                                    double p2, double E, const std::vector<double>& weights,
                                                    bool finiteDecays, const BlockDecays& d, double* I) {
  const std::size_t n = d.n;
  Block sum, scratch{};  // sum written before it is read
  const double* e0 = rate0Fixed ? d.Fixed(rate0, scratch.data()) : d.Varying(rate0, scratch.data());
  for (std::size_t i = 0; i < n; ++i) sum[i] = E * e0[i];
  double term = 1;
  for (const double P : weights) {
    if (P == 0 && finiteDecays) {
      term = term + 1;
      continue;
    }
    const double* e = d.Fixed(k + term * p2, scratch.data());
    for (std::size_t i = 0; i < n; ++i) sum[i] = sum[i] + P * e[i];
    term = term + 1;
  }
  for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + A * sum[i];
}

// Models 12 and 13: two sites with weights 1/(F + 1) and F/(F + 1) take
// the place of the components; site 2 uses the second component's rate
// when there is one.
[[gnu::always_inline]] inline void TwoSite(const ParamVector& p, const DataColumn& ref, std::int32_t m,
                                           const BlockDecays& d, double Q, bool secondSiteQuenched,
                                           double* I) {
  const std::size_t n = d.n;
  if (m != 1 && m != 2) {
    std::fill(I, I + n, 0.0);
    return;
  }
  const double w1 = 1 / (p[1] + 1);
  const double w2 = 1 - w1;
  const double k1 = ref.Rate[1];
  const double k2 = m == 1 ? ref.Rate[1] : ref.Rate[2];
  Block scratch;  // written before it is read
  const double* site2 =
      secondSiteQuenched ? d.Varying(k2 + p[3] * Q, scratch.data()) : d.Fixed(k2, scratch.data());
  const double* site1 = d.Varying(k1 + p[2] * Q, I);
  for (std::size_t i = 0; i < n; ++i) I[i] = w1 * site1[i] + w2 * site2[i];
}

// v[i] = logs[i] / kLog10Divisor where v[i] > 0, else 0 or the NaN, for
// i < n, in the widest vectors the CPU has (a division per point costs
// as much as the rest of the point; the same correctly rounded IEEE
// division in every width).
__attribute__((target_clones("avx512f", "avx", "default"))) void Log10Values(double* v, const double* logs,
                                                                             std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const double x = v[i];
    const double quotient = logs[i] / kLog10Divisor;
    v[i] = x > 0 ? quotient : (x != x ? x : 0.0);
  }
}

// DecayIntensities for at most kBlock times, in the widest vectors the CPU
// has (each sum and product rounded on its own in every width).
__attribute__((target_clones("avx512f", "avx", "default"))) void BlockIntensities(
    std::int32_t model, const ParamVector& p, double Cp, const DataColumn& ref, const BlockDecays& d,
    double Q, double* I) {
  const std::size_t n = d.n;
  const std::int32_t m = std::clamp(ref.Component, 0, 3);
  if (model == 12) return TwoSite(p, ref, m, d, Q, true, I);
  if (model == 13) return TwoSite(p, ref, m, d, Q, false, I);

  std::fill(I, I + n, 0.0);
  Block s1, s2;  // scratch, written before it is read
  switch (model) {
    case 1:
      for (std::int32_t j = 1; j <= m; ++j) {
        const double* e1 = d.Varying(ref.Rate[j] + p[1] * Q, s1.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * e1[i];
      }
      break;
    case 2:
    case 4: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      const double bound = p[1] * Qf;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        const double weight = ref.A[j] / (1 + bound);
        const double* e1 = model == 2 ? d.Varying(k + p[3] * Qf, s1.data()) : d.Fixed(k, s1.data());
        const double* e2 = d.Fixed(k + p[2], s2.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + weight * (e1[i] + bound * e2[i]);
      }
      break;
    }
    case 3: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      for (std::int32_t j = 1; j <= m; ++j) {
        const double* e1 = d.Varying(ref.Rate[j] + p[2] * Qf, s1.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * e1[i];
      }
      break;
    }
    case 6:
    case 8: {
      const double E = RecentExp(-p[1] * Q);
      const double Qd = E * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        const double* e1 = model == 6 ? d.Varying(k + p[3] * Qd, s1.data()) : d.Fixed(k, s1.data());
        const double* e2 = d.Fixed(k + p[2], s2.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * (E * e1[i] + (1 - E) * e2[i]);
      }
      break;
    }
    case 7: {
      const double Qd = RecentExp(-p[1] * Q) * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double* e1 = d.Varying(ref.Rate[j] + p[2] * Qd, s1.data());
        for (std::size_t i = 0; i < n; ++i) I[i] = I[i] + ref.A[j] * e1[i];
      }
      break;
    }
    case 10:
    case 11: {
      const double E = RecentExp(-p[1] * Q);
      const double Qd = E * Q;
      // Finite rates k + n·kq1 of 0 or more at finite times of 0 or more:
      // decays within [0, 1].
      const auto rate = [](double r) { return r >= 0 && r <= kRateBound; };
      bool finiteDecays =
          rate(p[2]) && std::all_of(d.t, d.t + n, [](double t) { return t >= 0 && t < kHuge; });
      for (std::int32_t j = 1; j <= m; ++j) finiteDecays = finiteDecays && rate(ref.Rate[j]);
      // Once e^-lambda has underflowed, every weight lambda^n·E / n! is 0
      // (lambda^n stays finite within the series): none of them counts.
      const bool allZero = E == 0 && std::isfinite(p[1] * Q) && finiteDecays;
      static const std::vector<double> none;
      const std::vector<double>& weights =
          allZero ? none
                  : RecentPoissonWeights(p[1], Q, E, model == 10 ? kModel10Coverage : kModel11Coverage);
      for (std::int32_t j = 1; j <= m; ++j) {
        const double k = ref.Rate[j];
        AddPoissonSeries(ref.A[j], k, model == 10 ? k + p[3] * Qd : k, model == 11, p[2], E, weights,
                         finiteDecays, d, I);
      }
      break;
    }
    default:  // 5, 9 and unknown numbers have no decay-curve form
      break;
  }
}

}  // namespace

void PrepareDecayColumns(std::int32_t model, const ParamVector& p, const double* Q, std::size_t n) {
  if (model != 6 && model != 7 && model != 8 && model != 10 && model != 11) return;
  Block x, e;  // written before they are read
  for (std::size_t at = 0; at < n; at += kBlock) {
    const std::size_t count = std::min(kBlock, n - at);
    for (std::size_t i = 0; i < count; ++i) x[i] = -p[1] * Q[at + i];
    ExpArray(x.data(), e.data(), count);
    for (std::size_t i = 0; i < count; ++i) {
      const auto bits = std::bit_cast<std::uint64_t>(x[i]);
      RecentPlace(bits) = RecentEntry{bits, true, e[i]};
    }
  }
}

double Factorial(double n) {
  double product = 1;
  for (double i = 2; i <= n; i = i + 1) product = product * i;
  return product;
}

DecayCache::DecayCache(const double* grid, std::size_t n, bool everyRate)
    : grid_(grid), n_(n), everyRate_(everyRate) {
  Rebuild(64);
}

std::uint32_t DecayCache::Find(std::uint64_t bits) const {
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = (bits * 0x9e3779b97f4a7c15u) >> 40 & mask;; at = (at + 1) & mask) {
    const std::uint32_t entry = table_[at];
    if (entry == kEmpty || rates_[entry] == bits) return entry;
  }
}

void DecayCache::Rebuild(std::size_t slots) {
  table_.assign(slots, kEmpty);
  const std::size_t mask = slots - 1;
  for (std::uint32_t entry = 0; entry < rates_.size(); ++entry) {
    if (used_[entry] == kDropped) continue;
    std::size_t at = (rates_[entry] * 0x9e3779b97f4a7c15u) >> 40 & mask;
    while (table_[at] != kEmpty) at = (at + 1) & mask;
    table_[at] = entry;
  }
}

void DecayCache::DropOld() {
  for (std::uint32_t entry = 0; entry < rates_.size(); ++entry) {
    if (used_[entry] == kDropped || used_[entry] + 1 >= pass_) continue;
    used_[entry] = kDropped;
    free_.push_back(entry);
    --live_;
  }
  last_ = kEmpty;
  std::fill(after_.begin(), after_.end(), kEmpty);
  Rebuild(table_.size());
}

std::uint32_t DecayCache::Insert(std::uint64_t bits) {
  if (free_.empty() && live_ * std::max<std::size_t>(n_, 1) >= kKeptValues) DropOld();
  std::uint32_t entry;
  if (!free_.empty()) {
    entry = free_.back();
    free_.pop_back();
    rates_[entry] = bits;
  } else {
    entry = static_cast<std::uint32_t>(rates_.size());
    if (entry % kSlab == 0) slabs_.push_back(std::make_unique_for_overwrite<double[]>(kSlab * n_));
    rates_.push_back(bits);
    used_.push_back(pass_);
    after_.push_back(kEmpty);
  }
  used_[entry] = pass_;
  after_[entry] = kEmpty;
  ++live_;
  if (2 * live_ > table_.size()) {
    Rebuild(2 * table_.size());
  } else {
    const std::size_t mask = table_.size() - 1;
    std::size_t at = (bits * 0x9e3779b97f4a7c15u) >> 40 & mask;
    while (table_[at] != kEmpty) at = (at + 1) & mask;
    table_[at] = entry;
  }
  Decay(std::bit_cast<double>(bits), grid_, n_, Values(entry));
  return entry;
}

const double* DecayCache::Get(double rate) {
  const auto bits = std::bit_cast<std::uint64_t>(rate);
  // The columns of a pass, and the passes of one iteration, ask for their
  // rates in the same order.
  std::uint32_t entry = last_ != kEmpty ? after_[last_] : kEmpty;
  if (entry == kEmpty || rates_[entry] != bits || used_[entry] == kDropped) {
    entry = Find(bits);
    if (entry == kEmpty) entry = Insert(bits);
    if (last_ != kEmpty) after_[last_] = entry;
  }
  used_[entry] = pass_;
  last_ = entry;
  return Values(entry);
}

void DecayIntensities(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      const double* t, std::size_t n, double Q, double* I, DecayCache* cache) {
  const std::size_t offset = cache != nullptr ? static_cast<std::size_t>(t - cache->Grid()) : 0;
  for (std::size_t at = 0; at < n; at += kBlock) {
    const BlockDecays d{t + at, std::min(kBlock, n - at), cache, offset + at};
    BlockIntensities(model, p, Cp, reference, d, Q, I + at);
  }
}

std::vector<DecayTerm> DecayTerms(std::int32_t model, const ParamVector& p, double Cp,
                                  const DataColumn& reference, double Q) {
  std::vector<DecayTerm> terms;
  const auto add = [&terms](double weight, double rate) {
    if (weight != 0) terms.push_back({weight, rate});
  };
  const std::int32_t m = std::clamp(reference.Component, 0, 3);
  const auto& A = reference.A;
  const auto& k = reference.Rate;
  switch (model) {
    case 1:
      for (std::int32_t j = 1; j <= m; ++j) add(A[j], k[j] + p[1] * Q);
      break;
    case 2:
    case 4: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      const double bound = p[1] * Qf;
      for (std::int32_t j = 1; j <= m; ++j) {
        const double weight = A[j] / (1 + bound);
        add(weight, model == 2 ? k[j] + p[3] * Qf : k[j]);
        add(weight * bound, k[j] + p[2]);
      }
      break;
    }
    case 3: {
      const double Qf = FreeQuencher(p[1], Cp, Q);
      for (std::int32_t j = 1; j <= m; ++j) add(A[j], k[j] + p[2] * Qf);
      break;
    }
    case 6:
    case 8: {
      const double E = Exp(-p[1] * Q);
      const double Qd = E * Q;
      for (std::int32_t j = 1; j <= m; ++j) {
        add(A[j] * E, model == 6 ? k[j] + p[3] * Qd : k[j]);
        add(A[j] * (1 - E), k[j] + p[2]);
      }
      break;
    }
    case 7: {
      const double Qd = Exp(-p[1] * Q) * Q;
      for (std::int32_t j = 1; j <= m; ++j) add(A[j], k[j] + p[2] * Qd);
      break;
    }
    case 10:
    case 11: {
      const double E = Exp(-p[1] * Q);
      const double Qd = E * Q;
      const std::vector<double> weights =
          PoissonWeights(p[1], Q, E, model == 10 ? kModel10Coverage : kModel11Coverage);
      for (std::int32_t j = 1; j <= m; ++j) {
        add(A[j] * E, model == 10 ? k[j] + p[3] * Qd : k[j]);
        double n = 1;
        for (const double P : weights) {
          add(A[j] * P, k[j] + n * p[2]);
          n = n + 1;
        }
      }
      break;
    }
    case 12:
    case 13: {
      if (m != 1 && m != 2) break;
      const double w1 = 1 / (p[1] + 1);
      const double w2 = 1 - w1;
      const double k2 = m == 1 ? k[1] : k[2];
      add(w1, k[1] + p[2] * Q);
      add(w2, model == 12 ? k2 + p[3] * Q : k2);
      break;
    }
    default:  // 5, 9 and unknown numbers have no decay-curve form
      break;
  }
  return terms;
}

double DecayIntensity(std::int32_t model, const ParamVector& p, double Cp, const DataColumn& reference,
                      double t, double Q) {
  double I = 0;
  DecayIntensities(model, p, Cp, reference, &t, 1, Q, &I);
  return I;
}

double DecayLogValue(double intensity) { return std::isnan(intensity) ? intensity : Log10(intensity); }

void DecayLogValues(double* values, std::size_t n) {
  Block logs;  // written before it is read
  for (std::size_t at = 0; at < n; at += kBlock) {
    const std::size_t count = std::min(kBlock, n - at);
    double* v = values + at;
    LogArray(v, logs.data(), count);
    Log10Values(v, logs.data(), count);
  }
}

}  // namespace morlan
