// .phu bytes as a test wants them: tags in any order, curves anywhere.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "decays/phu_file.h"

namespace morlan::test {

class PhuBytes {
 public:
  PhuBytes() { bytes_ = std::string(kPhuMagic, 7) + std::string(1, '\0') + std::string("1.0\0\0\0\0\0", 8); }
  PhuBytes& Int(const std::string& name, std::int32_t index, std::int64_t v) {
    return Tag(name, index, PhuTagType::Int8, static_cast<std::uint64_t>(v));
  }
  PhuBytes& Float(const std::string& name, std::int32_t index, double v) {
    return Tag(name, index, PhuTagType::Float8, std::bit_cast<std::uint64_t>(v));
  }
  PhuBytes& String(const std::string& name, const std::string& text) {
    Tag(name, -1, PhuTagType::AnsiString, text.size());
    bytes_ += text;
    return *this;
  }
  PhuBytes& Tag(const std::string& name, std::int32_t index, PhuTagType type, std::uint64_t value) {
    std::string n = name;
    n.resize(32, '\0');
    bytes_ += n;
    Le(static_cast<std::uint32_t>(index), 4);
    Le(static_cast<std::uint32_t>(type), 4);
    Le(value, 8);
    return *this;
  }
  PhuBytes& End() { return Tag("Header_End", -1, PhuTagType::Empty8, 0); }
  // Appends the counts and returns their offset.
  std::size_t Counts(const std::vector<std::uint32_t>& counts) {
    const std::size_t at = bytes_.size();
    for (std::uint32_t c : counts) Le(c, 4);
    return at;
  }
  std::size_t Size() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }

 private:
  void Le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_ += static_cast<char>((v >> (8 * i)) & 0xFFu);
  }
  std::string bytes_;
};

// A file of `curves` curves of `bins` bins: all tags, then the curves in
// reverse order, curve i holding i * 1000 + k in bin k, resolution
// (i + 1) * 4 ps and sync rate (i + 1) * 10 MHz.
inline std::string PhuWithCurves(int curves, int bins) {
  // Tags first with placeholder offsets, then fixed: the offsets depend on
  // the header's length, which does not depend on their values.
  const auto header = [&](const std::vector<std::size_t>& offsets) {
    PhuBytes b;
    b.String("File_Comment", "made by a test");
    b.Int("HistoResult_NumberOfCurves", -1, curves);
    for (int i = 0; i < curves; ++i) {
      b.Int("HistResDscr_DataOffset", i, static_cast<std::int64_t>(offsets[static_cast<std::size_t>(i)]));
      b.Int("HistResDscr_HistogramBins", i, bins);
      b.Float("HistResDscr_MDescResolution", i, (i + 1) * 4e-12);
      b.Int("HistResDscr_SyncRate", i, (i + 1) * 10'000'000);
    }
    b.End();
    return b;
  };
  const std::size_t start = header(std::vector<std::size_t>(static_cast<std::size_t>(curves))).Size();
  std::vector<std::size_t> offsets(static_cast<std::size_t>(curves));
  for (int i = 0; i < curves; ++i)
    offsets[static_cast<std::size_t>(i)] =
        start + static_cast<std::size_t>(curves - 1 - i) * 4 * static_cast<std::size_t>(bins);
  PhuBytes b = header(offsets);
  for (int i = curves - 1; i >= 0; --i) {
    std::vector<std::uint32_t> counts;
    for (int k = 0; k < bins; ++k) counts.push_back(static_cast<std::uint32_t>(i * 1000 + k));
    b.Counts(counts);
  }
  return b.Bytes();
}

}  // namespace morlan::test
