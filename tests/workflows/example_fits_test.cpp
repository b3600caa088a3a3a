// The five example documents fitted through the workflows must give the
// same bits on every machine. The committed hash covers every double the
// fits hand out; CTest runs this case a second time with the C library's
// FMA and AVX2 versions of its maths switched off.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "session_fixture.h"

namespace morlan::test {
namespace {

// FNV-1a over the bits of each double.
class BitHash {
 public:
  void Add(double x) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
    for (int b = 0; b < 8; ++b, bits >>= 8) {
      value_ ^= bits & 0xff;
      value_ *= 0x100000001b3ull;
    }
  }
  template <class Array>
  void AddAll(const Array& values) {
    for (const double x : values) Add(x);
  }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 0xcbf29ce484222325ull;
};

void AddAnalyzer(BitHash& hash, const AnalyzerBase& analyzer) {
  hash.AddAll(analyzer.SolverState().Param);
  hash.Add(analyzer.getExenum());
  for (const double x :
       {analyzer.getK(), analyzer.getF(), analyzer.getkq1(), analyzer.getkq2(), analyzer.getkq22()})
    hash.Add(x);
}

TEST(ExampleFits, GiveTheSameBitsOnEveryMachine) {
  BitHash hash;
  for (const char* name : {"dynamic-5ns", "multistep-poisson", "static-dynamic-complex",
                           "three-component-reference", "two-site"}) {
    SessionFixture s;
    ASSERT_TRUE(s.session.OpenDocument(std::string(MORLAN_EXAMPLES_DIR) + "/" + name + ".mrl")) << name;
    ASSERT_EQ(s.session.mnuNormalization_Click(), CommandStatus::Done) << name;
    s.session.mnuDecayCurveAnalysis_Click();
    s.session.mnuSternVolmerAnalysis_Click();
    AddAnalyzer(hash, s.session.DecayAnalyzer);
    AddAnalyzer(hash, s.session.SternVolmerAnalyzer);
    hash.Add(s.session.DecayAnalyzer.getR2());
    hash.Add(s.session.DecayAnalyzer.getXaisqr());
    hash.Add(s.session.SternVolmerAnalyzer.getR2());
    hash.Add(s.session.SternVolmerAnalyzer.getXaisqr());
    for (const ResultRecord& r : s.ws.Results)
      for (const double x : {r.KorF, r.Kq1, r.Kq2, r.Kq22, r.R2, r.R, r.Se}) hash.Add(x);
    for (const DataColumn& c : s.ws.DataColumns) {
      hash.AddAll(c.LogI);
      hash.AddAll(c.FitLogI);
      hash.Add(c.SSE);
      hash.Add(c.MeanLogI);
    }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash.Value()));
  EXPECT_EQ(std::string(text), "ab79ab2945f072bc");
}

}  // namespace
}  // namespace morlan::test
