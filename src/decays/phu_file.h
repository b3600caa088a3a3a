// PicoQuant's unified histogram files (.phu): a tagged header, then the
// histograms at the offsets the header gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decays/decay_curve.h"

namespace morlan {

inline constexpr char kPhuMagic[] = "PQHISTO";

// The tag types of the header (TTagHead.Typ).
enum class PhuTagType : std::uint32_t {
  Empty8 = 0xFFFF0008u,
  Bool8 = 0x00000008u,
  Int8 = 0x10000008u,
  BitSet64 = 0x11000008u,
  Color8 = 0x12000008u,
  Float8 = 0x20000008u,
  TDateTime = 0x21000008u,
  Float8Array = 0x2001FFFFu,
  AnsiString = 0x4001FFFFu,
  WideString = 0x4002FFFFu,
  BinaryBlob = 0xFFFFFFFFu,
};

// Layout: 8 bytes "PQHISTO\0", 8 bytes of version text, then tags up to the
// one named "Header_End": a 32-byte name (NUL-padded), an int32 index (-1
// for none), a uint32 type and an 8-byte little-endian value; a string,
// array or blob carries its length in bytes as that value and its bytes
// right after the tag.
//
// The curves: HistoResult_NumberOfCurves, and for each curve i
// HistResDscr_DataOffset(i) (bytes from the start of the file),
// HistResDscr_HistogramBins(i), HistResDscr_MDescResolution(i) (seconds per
// bin) and HistResDscr_SyncRate(i) (Hz; none when 0 or absent). The counts
// are uint32 little-endian at the offset, wherever it lies. Curve i is named
// FILE:i (0-based).
//
// Refused (naming the file and the byte offset): another magic; a tag or a
// tag's bytes beyond the end; a type outside the table; no "Header_End";
// a missing or impossible count, offset, bin number or resolution; counts
// beyond the end of the file.
DecayRead ReadPhu(std::string_view bytes, const std::string& file);

bool LooksLikePhu(std::string_view bytes);

}  // namespace morlan
