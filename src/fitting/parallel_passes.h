// Sharing a pass of evaluations out over the cores.
//
// A pass evaluates many independent points, each into its own slot; the
// sums over them are taken afterwards on one thread, in the fixed order,
// so the bits of a fit do not depend on the number of threads.
#pragma once

#include <cstddef>
#include <functional>

namespace morlan {

// Fewer points than this stay on the calling thread: handing them out
// costs more than it saves.
inline constexpr std::size_t kParallelPoints = 200;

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
// exactly once, on several threads when count >= kParallelPoints and more
// than one thread is allowed (and the threads have lately been faster than
// the calling thread alone), otherwise once for the whole of it on the
// calling thread. `evaluate` must write only what belongs to its range.
// `between` (when set) runs afterwards on the calling thread.
void EvaluatePass(std::size_t count, RangeFunction evaluate, const std::function<void()>& between = {});

// Calls evaluate(begin, end) for consecutive ranges of at most `grain`
// tasks that cover [0, count) exactly once, on as many threads as a pass
// may use when there is more than one range: for tasks each large enough
// to pay for a thread (a descent, a sum over a set of points), which the
// timing of EvaluatePass does not see. Unless SetPassThreads set a count,
// they leave as many cores as the machine's load average (of the last
// minute) takes: on a busy machine a thread without a core holds up the
// end of the whole range. As there, `evaluate` writes only what belongs
// to its range.
void EvaluateTasks(std::size_t count, std::size_t grain, RangeFunction evaluate);

// Threads a pass may use: 0 (the start-up value) for as many as the
// machine has, while they are faster than one; else at most `threads`,
// whether they are faster or not.
void SetPassThreads(int threads);
int PassThreads();

}  // namespace morlan
