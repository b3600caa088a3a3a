#include "fitting/parallel_passes.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>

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

// Threads pay only while they get cores: on a machine busy with other
// work a pass on many threads waits for the slowest of them and can take
// a hundred times longer than on one. The passes therefore keep the time
// per point of both ways (on the calling thread only, as passes run there)
// and take the faster, trying the slower one again after a number of
// passes that doubles each time it is still the slower (from kRetry up to
// kMaxRetry). The choice changes only the time, never the bits.
class PassTiming {
 public:
  static constexpr long kRetry = 16, kMaxRetry = 4096;
  bool Parallel() {
    if (parallel_ < 0) return true;
    if (serial_ < 0) return false;
    const bool faster = parallel_ <= serial_;
    if (++sinceRetry_ < retryAfter_) return faster;
    sinceRetry_ = 0;
    retrying_ = true;
    return !faster;
  }
  void Record(bool parallel, double secondsPerPoint) {
    const bool fasterBefore = parallel_ <= serial_;
    double& mean = parallel ? parallel_ : serial_;
    mean = mean < 0 ? secondsPerPoint : 0.7 * mean + 0.3 * secondsPerPoint;
    if (!retrying_) return;
    retrying_ = false;
    // Still the slower way: wait twice as long before the next try.
    if ((parallel_ <= serial_) == fasterBefore)
      retryAfter_ = std::min(kMaxRetry, 2 * retryAfter_);
    else
      retryAfter_ = kRetry;
  }

 private:
  double parallel_ = -1, serial_ = -1;  // seconds per point; -1 unknown
  long sinceRetry_ = 0, retryAfter_ = kRetry;
  bool retrying_ = false;
};

thread_local PassTiming timing;

}  // namespace

void EvaluatePass(std::size_t count, RangeFunction evaluate, const std::function<void()>& between) {
  const int threads = ThreadsFor(count);
  const auto ranges = static_cast<long>((count + kRangePoints - 1) / kRangePoints);
  // A thread count set by SetPassThreads is used whatever the timing says.
  const bool parallel = threads > 1 && (passThreads.load() > 0 || timing.Parallel());
  const auto start = std::chrono::steady_clock::now();
  if (!parallel) {
    // One range: what the points share is computed once.
    if (count > 0) evaluate(0, count);
  } else {
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (long r = 0; r < ranges; ++r) {
      const auto begin = static_cast<std::size_t>(r) * kRangePoints;
      evaluate(begin, std::min(count, begin + kRangePoints));
    }
  }
  if (between) between();
  if (threads > 1) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    timing.Record(parallel, took.count() / static_cast<double>(count));
  }
}

namespace {

// The threads for `ranges` tasks: the count SetPassThreads set, else as
// many as OpenMP allows and the load average leaves cores for (at least
// one).
int TaskThreads(long ranges) {
  const int allowed = passThreads.load();
  int threads = allowed > 0 ? allowed : omp_get_max_threads();
  double load = 0;
  if (allowed == 0 && getloadavg(&load, 1) == 1)
    threads = std::min(threads, std::max(1, omp_get_num_procs() - static_cast<int>(load + 0.5)));
  return static_cast<int>(std::min<long>(ranges, threads));
}

}  // namespace

void EvaluateTasks(std::size_t count, std::size_t grain, RangeFunction evaluate) {
  grain = std::max<std::size_t>(1, grain);
  const auto ranges = static_cast<long>((count + grain - 1) / grain);
  const int threads = TaskThreads(ranges);
  if (threads <= 1) {
    if (count > 0) evaluate(0, count);
    return;
  }
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
  for (long r = 0; r < ranges; ++r) {
    const auto begin = static_cast<std::size_t>(r) * grain;
    evaluate(begin, std::min(count, begin + grain));
  }
}

void SetPassThreads(int threads) { passThreads.store(std::max(0, threads)); }
int PassThreads() { return passThreads.load(); }

}  // namespace morlan
