#include "fitting/gaussian_elimination.h"

#include <gtest/gtest.h>

namespace morlan {
namespace {

constexpr double kRelTol = 1e-14;

// A system in slots 1..n of the 0..6 storage.
struct System {
  NormalMatrix N{};
  NormalVector b{};
};

System Make3(const double (&rows)[3][3], const double (&rhs)[3]) {
  System s;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) s.N[i + 1][j + 1] = rows[i][j];
    s.b[i + 1] = rhs[i];
  }
  return s;
}

TEST(GaussianElimination, SolvesThreeUnknownsInPlace) {
  // x = (1, -2, 3); the first column's largest entry is in row 3, so the
  // pivot search exchanges rows.
  System s = Make3({{1, 1, 1}, {2, -1, 1}, {4, 1, -1}}, {2, 7, -1});
  EXPECT_EQ(GaussianElimination(s.N, s.b, 3), 0);
  EXPECT_NEAR(s.b[1], 1, kRelTol);
  EXPECT_NEAR(s.b[2], -2, kRelTol);
  EXPECT_NEAR(s.b[3], 3, kRelTol);
}

TEST(GaussianElimination, SolvesOneUnknownByTheDiagonalAlone) {
  System s;
  s.N[1][1] = 4;
  s.b[1] = 2;
  EXPECT_EQ(GaussianElimination(s.N, s.b, 1), 0);
  EXPECT_EQ(s.b[1], 0.5);
}

TEST(GaussianElimination, ReportsTheFirstColumnWithoutPivot) {
  struct Case {
    double rows[3][3];
    std::int32_t n;
    std::int32_t expected;
  };
  const Case cases[] = {
      {{{0, 0, 0}, {0, 2, 1}, {0, 1, 3}}, 3, 1},  // column 1 all zero
      {{{2, 4, 1}, {1, 2, 1}, {3, 6, 2}}, 3, 2},  // column 2 dependent on column 1
      {{{2, 1, 0}, {1, 3, 0}, {0, 0, 0}}, 3, 3},  // last diagonal zero
      {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 1, 1},  // n = 1 tests N(1, 1) only
  };
  for (const Case& c : cases) {
    System s = Make3(c.rows, {1, 1, 1});
    EXPECT_EQ(GaussianElimination(s.N, s.b, c.n), c.expected) << "n " << c.n;
  }
}

TEST(GaussianElimination, LeavesTheStateOfTheFailureForAReducedSolve) {
  // Column 3 has no influence: the first solve stops at 3, and solving
  // the leading block of 2 on what it left gives the 2 x 2 solution.
  System s = Make3({{2, 1, 0}, {1, 3, 0}, {0, 0, 0}}, {3, 5, 0});
  ASSERT_EQ(GaussianElimination(s.N, s.b, 3), 3);
  EXPECT_EQ(GaussianElimination(s.N, s.b, 2), 0);
  EXPECT_NEAR(s.b[1], 0.8, kRelTol);
  EXPECT_NEAR(s.b[2], 1.4, kRelTol);
  EXPECT_EQ(s.b[3], 0);
}

TEST(GaussianElimination, KeepsTheFirstRowOfEqualMagnitude) {
  // |-2| = |2|: no exchange, so row 1 stays the pivot row.
  System s = Make3({{-2, 1, 0}, {2, 1, 0}, {0, 0, 1}}, {1, 3, 1});
  ASSERT_EQ(GaussianElimination(s.N, s.b, 2), 0);
  EXPECT_EQ(s.N[1][1], -2);
  EXPECT_NEAR(s.b[1], 0.5, kRelTol);  // -2x + y = 1, 2x + y = 3 -> x = 0.5, y = 2
  EXPECT_NEAR(s.b[2], 2, kRelTol);
}

TEST(ClearArray, ZeroesIndicesUpToTheCountOnly) {
  NormalVector v;
  v.fill(7);
  NormalMatrix m;
  for (auto& row : m) row.fill(7);
  ClearArray(v, 2);
  ClearArray(m, 2);
  for (int i = 0; i <= 2; ++i) {
    EXPECT_EQ(v[i], 0);
    for (int j = 0; j <= 2; ++j) EXPECT_EQ(m[i][j], 0);
  }
  EXPECT_EQ(v[3], 7);
  EXPECT_EQ(m[3][0], 7);
  EXPECT_EQ(m[0][3], 7);
}

}  // namespace
}  // namespace morlan
