#include "fitting/parallel_passes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace morlan {
namespace {

// The ranges one pass hands out, sorted by where they begin.
std::vector<std::pair<std::size_t, std::size_t>> RangesOf(std::size_t count, double pointCost) {
  std::mutex mutex;
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  auto evaluate = [&](std::size_t begin, std::size_t end) {
    const std::lock_guard<std::mutex> lock(mutex);
    ranges.emplace_back(begin, end);
  };
  EvaluatePass(count, evaluate, {}, pointCost);
  std::sort(ranges.begin(), ranges.end());
  return ranges;
}

bool CoverExactlyOnce(const std::vector<std::pair<std::size_t, std::size_t>>& ranges, std::size_t count) {
  std::size_t at = 0;
  for (const auto& [begin, end] : ranges) {
    if (begin != at || end <= begin) return false;
    at = end;
  }
  return at == count;
}

TEST(ParallelPasses, KeepAPassBelowTheBreakEvenOnTheCallingThreadWhateverItsPoints) {
  SetPassThreads(0);
  const std::size_t count = 5000;
  const double cheap = kParallelWork / static_cast<double>(count) / 2;
  const auto ranges = RangesOf(count, cheap);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges.front(), std::make_pair(std::size_t{0}, count));
  // Few points stay together however costly.
  EXPECT_EQ(RangesOf(kParallelPoints - 1, 1e9).size(), 1u);
}

TEST(ParallelPasses, ShareAPassOutOnTheCountSetAndCoverEveryPointOnce) {
  for (const std::size_t count : {std::size_t{200}, std::size_t{1000}, std::size_t{4097}}) {
    SetPassThreads(4);
    const auto ranges = RangesOf(count, 1e-3);  // the set count holds whatever the cost
    SetPassThreads(0);
    EXPECT_GT(ranges.size(), 1u) << count;
    EXPECT_TRUE(CoverExactlyOnce(ranges, count)) << count;
  }
  SetPassThreads(1);
  EXPECT_EQ(RangesOf(4097, 1e9).size(), 1u);
  SetPassThreads(0);
}

TEST(ParallelPasses, TakeATeamWithinTheSetCountOrTheRule) {
  SetPassThreads(3);
  EXPECT_EQ(PassTeam(), 3);
  SetPassThreads(0);
  EXPECT_GE(PassTeam(), 1);
  EXPECT_LE(PassTeam(), kTeamThreads);
}

TEST(ParallelPasses, ReadTheThreadCountOfTheEnvironmentOnlyAsAWholeNumber) {
  const struct {
    const char* text;
    int threads;
  } cases[] = {{nullptr, 0}, {"", 0},    {"0", 0},  {"1", 1},    {"8", 8},     {"12", 12},
               {"-1", -1},   {"2x", -1}, {"x", -1}, {"1.5", -1}, {"99999", -1}};
  for (const auto& c : cases) EXPECT_EQ(ThreadsFromText(c.text), c.threads) << (c.text ? c.text : "null");
}

}  // namespace
}  // namespace morlan
