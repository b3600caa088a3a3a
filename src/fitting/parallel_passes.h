// Sharing a pass of evaluations out over the cores.
//
// A pass evaluates many independent points, each into its own slot; the
// sums over them are taken afterwards on one thread, in the fixed order,
// so the bits of a fit do not depend on the number of threads.
//
// Whether a pass takes threads is a rule, not a measurement: one thread
// below kParallelWork (the points times their cost), else a team of at
// most kTeamThreads on a pool started once and kept warm, never more
// threads than the cores this process may run on that the machine's load
// leaves free. MORLAN_THREADS (read once, at the first pass) or
// SetPassThreads override the rule with a fixed count.
#pragma once

#include <cstddef>
#include <functional>

namespace morlan {

// Fewer points than this stay on the calling thread whatever their cost:
// handing them out costs more than it saves.
inline constexpr std::size_t kParallelPoints = 200;

// The work of a pass, in nanoseconds of one thread, from which a team
// takes it. bench/ PassBreakEven: two threads on cores of their own beat
// one from about 8 us; on a machine whose load leaves no core free, a
// team of eight takes a hundred times longer than one thread. Hence the
// margin, and the load rule of PassTeam.
inline constexpr double kParallelWork = 50e3;
// The cost of a point when the caller names none: a residual of a few
// elementary functions.
inline constexpr double kDefaultPointCost = 10;
// The largest team: beyond it the passes of the fits gain little, while
// each thread more waits longer at the end of the pass for the last.
inline constexpr int kTeamThreads = 8;

// A callable (begin, end) referred to, not owned: the passes run many
// thousand times a second, and a std::function of a capturing lambda
// would allocate at each.
class RangeFunction {
 public:
  template <class F>
  RangeFunction(F& f)  // NOLINT: converts like a std::function
      : object_(&f), call_([](void* o, std::size_t b, std::size_t e) { (*static_cast<F*>(o))(b, e); }) {}
  void operator()(std::size_t begin, std::size_t end) const { call_(object_, begin, end); }

 private:
  void* object_;
  void (*call_)(void*, std::size_t, std::size_t);
};

// Calls evaluate(begin, end) for consecutive ranges that cover [0, count)
// exactly once: on a team (PassTeam) when count >= kParallelPoints and
// count × pointCost (nanoseconds of one thread per point) reaches
// kParallelWork, otherwise once for the whole of it on the calling
// thread. `evaluate` must write only what belongs to its range. `between`
// (when set) runs afterwards on the calling thread.
void EvaluatePass(std::size_t count, RangeFunction evaluate, const std::function<void()>& between = {},
                  double pointCost = kDefaultPointCost);

// Calls evaluate(begin, end) for consecutive ranges of at most `grain`
// tasks that cover [0, count) exactly once, on a team (PassTeam) when
// there is more than one range: for tasks each large enough to pay for a
// thread (a descent, a sum over a set of points). As there, `evaluate`
// writes only what belongs to its range.
void EvaluateTasks(std::size_t count, std::size_t grain, RangeFunction evaluate);

// The threads a team of work that pays for them takes: the count set by
// SetPassThreads or MORLAN_THREADS; else kTeamThreads, within OpenMP's
// limit (OMP_NUM_THREADS), the cores of this process's affinity mask and
// those the load average of the last minute leaves free (1 when it
// leaves none).
int PassTeam();

// Threads a pass may use: 0 for the rule above; else `threads` for every
// pass of kParallelPoints points or more, whatever its cost and the load.
void SetPassThreads(int threads);
int PassThreads();

// The thread count MORLAN_THREADS gives (a whole number, 0 for the rule),
// or -1 for a text that is not one; for tests of the rule.
int ThreadsFromText(const char* text);

}  // namespace morlan
