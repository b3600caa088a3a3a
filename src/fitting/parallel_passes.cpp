#include "fitting/parallel_passes.h"

#include <omp.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>

namespace morlan {
namespace {

// Points per range: small enough to balance the threads, large enough for
// the vector forms of exp.
constexpr std::size_t kRangePoints = 128;
// How long a reading of the load average serves: it is an average over a
// minute, and reading it costs a file read.
constexpr std::chrono::milliseconds kLoadReading{1000};

// -2: MORLAN_THREADS not read yet.
std::atomic<int> passThreads{-2};

int SetCount() {
  int threads = passThreads.load();
  if (threads == -2) {
    const int fromEnvironment = ThreadsFromText(std::getenv("MORLAN_THREADS"));
    int expected = -2;
    passThreads.compare_exchange_strong(expected, std::max(0, fromEnvironment));
    threads = passThreads.load();
  }
  return threads;
}

// The cores this process may run on: fixed by taskset or a container
// before it starts.
int AffinityCores() {
  static const int cores = [] {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return omp_get_num_procs();
    return std::max(1, CPU_COUNT(&set));
  }();
  return cores;
}

// The load average of the last minute without this process's calling
// thread, which is running while it asks, read at most once a kLoadReading.
double OthersLoad() {
  static std::mutex mutex;
  static std::chrono::steady_clock::time_point readAt;
  static double others = 0;
  static bool read = false;
  const auto now = std::chrono::steady_clock::now();
  const std::lock_guard<std::mutex> lock(mutex);
  if (!read || now - readAt >= kLoadReading) {
    double load = 0;
    others = getloadavg(&load, 1) == 1 ? std::max(0.0, load - 1) : 0;
    readAt = now;
    read = true;
  }
  return others;
}

int Team(long ranges) { return static_cast<int>(std::min<long>(ranges, PassTeam())); }

void OverRanges(int threads, std::size_t count, std::size_t grain, RangeFunction evaluate) {
  const auto ranges = static_cast<long>((count + grain - 1) / grain);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
  for (long r = 0; r < ranges; ++r) {
    const auto begin = static_cast<std::size_t>(r) * grain;
    evaluate(begin, std::min(count, begin + grain));
  }
}

}  // namespace

int ThreadsFromText(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (*end != '\0' || n < 0 || n > 4096) return -1;
  return static_cast<int>(n);
}

int PassTeam() {
  const int set = SetCount();
  if (set > 0) return set;
  const int cores = std::min(AffinityCores(), omp_get_max_threads());
  const int free = cores - static_cast<int>(std::lround(OthersLoad()));
  return std::clamp(std::min(free, kTeamThreads), 1, kTeamThreads);
}

void EvaluatePass(std::size_t count, RangeFunction evaluate, const std::function<void()>& between,
                  double pointCost) {
  const auto ranges = static_cast<long>((count + kRangePoints - 1) / kRangePoints);
  const bool pays = SetCount() > 0 || static_cast<double>(count) * pointCost >= kParallelWork;
  const int threads = count >= kParallelPoints && pays ? Team(ranges) : 1;
  if (threads > 1)
    OverRanges(threads, count, kRangePoints, evaluate);
  else if (count > 0)
    evaluate(0, count);  // one range: what the points share is computed once
  if (between) between();
}

void EvaluateTasks(std::size_t count, std::size_t grain, RangeFunction evaluate) {
  grain = std::max<std::size_t>(1, grain);
  const int threads = Team(static_cast<long>((count + grain - 1) / grain));
  if (threads > 1)
    OverRanges(threads, count, grain, evaluate);
  else if (count > 0)
    evaluate(0, count);
}

void SetPassThreads(int threads) {
  SetCount();  // MORLAN_THREADS is read before, so that it does not overwrite this
  passThreads.store(std::max(0, threads));
}

int PassThreads() { return std::max(0, SetCount()); }

}  // namespace morlan
