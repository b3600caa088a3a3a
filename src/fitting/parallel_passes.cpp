#include "fitting/parallel_passes.h"

#include <omp.h>

#include <algorithm>
#include <atomic>

namespace morlan {
namespace {

// Points per range: small enough to balance the threads, large enough for
// the vector forms of exp.
constexpr std::size_t kRangePoints = 128;

std::atomic<int> passThreads{0};

int ThreadsFor(std::size_t count) {
  if (count < kParallelPoints) return 1;
  const int allowed = passThreads.load();
  const int threads = allowed > 0 ? allowed : omp_get_max_threads();
  const auto ranges = static_cast<int>((count + kRangePoints - 1) / kRangePoints);
  return std::max(1, std::min(threads, ranges));
}

}  // namespace

void EvaluatePass(std::size_t count, const std::function<void(std::size_t, std::size_t)>& evaluate,
                  const std::function<void()>& between) {
  const int threads = ThreadsFor(count);
  const auto ranges = static_cast<long>((count + kRangePoints - 1) / kRangePoints);
  if (threads <= 1) {
    for (long r = 0; r < ranges; ++r) {
      const auto begin = static_cast<std::size_t>(r) * kRangePoints;
      evaluate(begin, std::min(count, begin + kRangePoints));
      if (between && r + 1 < ranges) between();
    }
    return;
  }
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
  for (long r = 0; r < ranges; ++r) {
    const auto begin = static_cast<std::size_t>(r) * kRangePoints;
    evaluate(begin, std::min(count, begin + kRangePoints));
  }
  if (between) between();
}

void SetPassThreads(int threads) { passThreads.store(std::max(0, threads)); }
int PassThreads() { return passThreads.load(); }

}  // namespace morlan
