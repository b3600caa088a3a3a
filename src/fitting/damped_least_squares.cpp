/*
 * Minimises a bounded sum of squares by building normal equations at the current point and
 * searching for a damping at which the step lowers the sum. The Cholesky factorization both solves
 * for the step and tests the matrix: a failed factorization raises the damping just as a rejected
 * step does. The damping carries over from one iteration to the next, and the Jacobian is computed
 * at the start and at accepted points, not at trial points. The matrix inverse shares the
 * factorization but scales its input first.
 */
#include "fitting/damped_least_squares.h"

#include <algorithm>
#include <cmath>

namespace morlan {
namespace {

constexpr double kInitialDamping = 1e-3;
constexpr double kMaxDamping = 1e16;
constexpr double kMinDamping = 1e-12;

double SumOfSquares(const std::vector<double>& r) {
  double s = 0;
  for (double v : r) s += v * v;
  return s;
}

// L Lᵀ = A in place (lower triangle); false when A is not positive definite.
bool Cholesky(std::vector<double>& A, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    double d = A[j * n + j];
    for (std::size_t k = 0; k < j; ++k) d -= A[j * n + k] * A[j * n + k];
    // The negated comparison also rejects a NaN pivot, and isfinite an infinite one, so the square
    // root and the divisions below get a positive finite number.
    if (!(d > 0) || !std::isfinite(d)) return false;
    d = std::sqrt(d);
    A[j * n + j] = d;
    for (std::size_t i = j + 1; i < n; ++i) {
      double s = A[i * n + j];
      for (std::size_t k = 0; k < j; ++k) s -= A[i * n + k] * A[j * n + k];
      A[i * n + j] = s / d;
    }
  }
  return true;
}

// Solves L y = b downwards, then Lᵀ z = y upwards, both within b. Only the lower triangle is read,
// so the old entries that Cholesky leaves above the diagonal do no harm.
void CholeskySolve(const std::vector<double>& L, std::vector<double>& b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= L[i * n + k] * b[k];
    b[i] = s / L[i * n + i];
  }
  for (std::size_t i = n; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < n; ++k) s -= L[k * n + i] * b[k];
    b[i] = s / L[i * n + i];
  }
}

}  // namespace

// A is a copy because the factorization overwrites it; b keeps its content when the result is
// false.
bool SolveSymmetricPositive(std::vector<double> A, std::vector<double>& b, std::size_t n) {
  if (!Cholesky(A, n)) return false;
  CholeskySolve(A, b, n);
  return true;
}

bool InvertSymmetricPositive(const std::vector<double>& A, std::size_t n, std::vector<double>& inverse) {
  // Scaled to unit diagonal first, so that slots of very different sizes
  // (lifetimes' logarithms beside amplitudes of thousands) stay accurate.
  std::vector<double> scale(n), L(A);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(A[i * n + i] > 0)) return false;
    scale[i] = 1 / std::sqrt(A[i * n + i]);
  }
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) L[i * n + j] = A[i * n + j] * scale[i] * scale[j];
  if (!Cholesky(L, n)) return false;
  inverse.assign(n * n, 0.0);
  std::vector<double> column(n);
  for (std::size_t j = 0; j < n; ++j) {
    std::fill(column.begin(), column.end(), 0.0);
    column[j] = 1;
    CholeskySolve(L, column, n);
    // Undoes the scaling: the inverse of A is the scaled matrix's inverse with row i and column j
    // multiplied by their scales again. For the 1 x 1 matrix 4 the scale is 0.5, the scaled matrix
    // 1, and the result 1 · 0.5 · 0.5 = 0.25.
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + j] = column[i] * scale[i] * scale[j];
  }
  return true;
}

DampedSummary SolveDampedLeastSquares(const DampedProblem& problem, std::vector<double> x0,
                                      const DampedOptions& options) {
  const std::size_t P = problem.slots, N = problem.residuals;
  DampedSummary summary;
  // x0 and both bounds need an entry for each slot, with lower not above upper, as std::clamp
  // requires.
  for (std::size_t k = 0; k < P; ++k) x0[k] = std::clamp(x0[k], problem.lower[k], problem.upper[k]);
  summary.x = x0;
  summary.atBound.assign(P, false);

  std::vector<double> r(N), J(N * P), rTrial(N);
  if (!problem.evaluate(summary.x, r, &J)) return summary;
  double S = SumOfSquares(r);
  if (!std::isfinite(S)) return summary;
  summary.objective = S;

  double lambda = kInitialDamping;
  std::vector<double> JtJ(P * P), g(P), A(P * P), dx(P), trial(P);
  std::vector<bool> held(P);
  for (int iteration = 1;; ++iteration) {
    std::fill(JtJ.begin(), JtJ.end(), 0.0);
    std::fill(g.begin(), g.end(), 0.0);
    for (std::size_t i = 0; i < N; ++i) {
      const double* row = &J[i * P];
      for (std::size_t k = 0; k < P; ++k) {
        // g collects -Jᵀr, the descent direction; its sign decides below which slots are held.
        g[k] -= row[k] * r[i];
        for (std::size_t l = 0; l <= k; ++l) JtJ[k * P + l] += row[k] * row[l];
      }
    }
    for (std::size_t k = 0; k < P; ++k)
      for (std::size_t l = 0; l < k; ++l) JtJ[l * P + k] = JtJ[k * P + l];
    // A slot on a bound that the descent direction pushes further out
    // stays there for this step.
    for (std::size_t k = 0; k < P; ++k)
      held[k] =
          (summary.x[k] <= problem.lower[k] && g[k] < 0) || (summary.x[k] >= problem.upper[k] && g[k] > 0);

    bool accepted = false, stalled = false;
    double Snew = S;
    while (!accepted) {
      for (std::size_t k = 0; k < P; ++k) {
        for (std::size_t l = 0; l < P; ++l) {
          const bool free = !held[k] && !held[l];
          // A held slot gets a unit row and column and a zero right-hand side, so its step is 0
          // and the other slots are solved as if it were absent.
          A[k * P + l] = free ? JtJ[k * P + l] : (k == l ? 1.0 : 0.0);
        }
        // A slot that no residual depends on has a zero diagonal; the floor leaves it a tiny
        // positive pivot, without which the factorization would fail at any damping.
        if (!held[k]) A[k * P + k] += lambda * std::max(JtJ[k * P + k], 1e-300);
        dx[k] = held[k] ? 0.0 : g[k];
      }
      if (SolveSymmetricPositive(A, dx, P)) {
        bool moved = false;
        for (std::size_t k = 0; k < P; ++k) {
          trial[k] = std::clamp(summary.x[k] + dx[k], problem.lower[k], problem.upper[k]);
          // Measured after clipping. With a tolerance of 1e-12 a slot at 5000 must move by more
          // than 5e-9, one at 0.01 by more than 1e-12.
          if (std::fabs(trial[k] - summary.x[k]) > options.tolerance * std::max(1.0, std::fabs(summary.x[k])))
            moved = true;
        }
        if (!moved) {
          stalled = true;
          break;
        }
        if (problem.evaluate(trial, rTrial, nullptr)) {
          Snew = SumOfSquares(rTrial);
          if (std::isfinite(Snew) && Snew < S) {
            accepted = true;
            break;
          }
        }
      }
      // Reached when the matrix cannot be factorized, the trial cannot be computed or the sum does
      // not fall. From 1e-3 it takes about 20 such tries in a row to pass kMaxDamping.
      lambda *= 10;
      if (lambda > kMaxDamping) {
        stalled = true;
        break;
      }
    }
    if (!accepted) {
      summary.outcome = iteration == 1 && !stalled ? DampedOutcome::Failed : DampedOutcome::Converged;
      summary.iterations = iteration - 1;
      break;
    }
    const double change = S - Snew;
    summary.x = trial;
    S = Snew;
    // Two rejections from 1e-3 raise the damping to 1e-1; the accepted step then leaves 1e-2 for
    // the next iteration.
    lambda = std::max(lambda / 10, kMinDamping);
    // The trial was computed without a Jacobian, so the accepted point is evaluated again to give
    // the next normal equations.
    if (!problem.evaluate(summary.x, r, &J)) {
      summary.outcome = DampedOutcome::Failed;
      summary.iterations = iteration;
      break;
    }
    summary.iterations = iteration;
    summary.objective = S;
    if (change <= options.tolerance * S) {
      summary.outcome = DampedOutcome::Converged;
      break;
    }
    // Asked after the convergence test and before the limit: a converging iteration is not
    // reported, and a stop on the last permitted iteration counts as Stopped.
    if (options.progress && !options.progress(iteration, S)) {
      summary.outcome = DampedOutcome::Stopped;
      break;
    }
    if (iteration >= options.iterationLimit) {
      summary.outcome = DampedOutcome::IterationLimit;
      break;
    }
  }
  summary.objective = S;
  for (std::size_t k = 0; k < P; ++k)
    summary.atBound[k] = summary.x[k] <= problem.lower[k] || summary.x[k] >= problem.upper[k];
  return summary;
}

}  // namespace morlan
