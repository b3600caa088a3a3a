/*
 * Reads .phu bytes in two stages. ReadPhu first walks the tags up to Header_End into a map keyed
 * by name and index, then looks up the tags of each curve and copies its counts from the offset
 * they give. A tag keeps its own byte offset so that a refusal can point at it. Lengths and
 * offsets taken from the file are compared with the bytes at hand before they are used.
 */
#include "decays/phu_file.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace morlan {
namespace {

constexpr std::size_t kPreambleBytes = 16;  // magic and version
constexpr std::size_t kTagBytes = 48;
constexpr std::size_t kNameBytes = 32;
// More curves than any instrument writes; the header would be absurd.
constexpr std::int64_t kMaxCurves = 1 << 16;

// Builds the value from the highest byte down, so neither the host's byte order nor the alignment
// of p matters. The unsigned cast stops bytes above 127 from spreading their sign.
std::uint64_t Le64(const char* p) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}
std::uint32_t Le32(const char* p) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

// value holds the raw eight bytes; type decides whether they are an integer, the bits of a double
// or a length.
struct Tag {
  PhuTagType type;
  std::uint64_t value;
  std::size_t at;  // byte offset of the tag
};

// An unlisted type must stop the walk, because nothing would tell whether extra bytes follow the
// tag.
bool KnownType(std::uint32_t t) {
  switch (static_cast<PhuTagType>(t)) {
    case PhuTagType::Empty8:
    case PhuTagType::Bool8:
    case PhuTagType::Int8:
    case PhuTagType::BitSet64:
    case PhuTagType::Color8:
    case PhuTagType::Float8:
    case PhuTagType::TDateTime:
    case PhuTagType::Float8Array:
    case PhuTagType::AnsiString:
    case PhuTagType::WideString:
    case PhuTagType::BinaryBlob:
      return true;
  }
  return false;
}

// For these types the next tag starts after the payload; leaving one out would make ReadPhu parse
// payload as tags.
bool CarriesBytes(PhuTagType t) {
  return t == PhuTagType::Float8Array || t == PhuTagType::AnsiString || t == PhuTagType::WideString ||
         t == PhuTagType::BinaryBlob;
}

std::string ByteName(std::size_t at) { return "byte " + std::to_string(at); }

class Header {
 public:
  using Key = std::pair<std::string, std::int32_t>;
  std::map<Key, Tag> tags;
  std::size_t end = 0;  // offset of the Header_End tag

  // The pointer leads into the map and stays valid while the entry does. An index of -1 finds a
  // tag without one.
  const Tag* Find(const std::string& name, std::int32_t index) const {
    const auto it = tags.find({name, index});
    return it == tags.end() ? nullptr : &it->second;
  }
};

std::string TagName(const std::string& name, std::int32_t index) {
  return index < 0 ? name : name + "(" + std::to_string(index) + ")";
}

// An integer tag (or a whole float one).
std::optional<std::int64_t> Integer(const Tag& t) {
  // The cast brings back the sign: all bits set gives -1.
  if (t.type == PhuTagType::Int8) return static_cast<std::int64_t>(t.value);
  if (t.type == PhuTagType::Float8) {
    const double d = std::bit_cast<double>(t.value);
    // The bound lies below 2^53, where doubles still hold whole numbers exactly, so the cast
    // neither rounds nor overflows. 12.0 gives 12; 12.5 gives nothing.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> Real(const Tag& t) {
  if (t.type == PhuTagType::Float8) {
    const double d = std::bit_cast<double>(t.value);
    if (std::isfinite(d)) return d;
    return std::nullopt;
  }
  if (t.type == PhuTagType::Int8) return static_cast<double>(static_cast<std::int64_t>(t.value));
  return std::nullopt;
}

}  // namespace

// sizeof counts the closing NUL, so eight bytes are compared and "PQHISTO" followed by another
// character fails.
bool LooksLikePhu(std::string_view bytes) {
  return bytes.size() >= sizeof kPhuMagic && std::memcmp(bytes.data(), kPhuMagic, sizeof kPhuMagic) == 0;
}

DecayRead ReadPhu(std::string_view bytes, const std::string& file) {
  if (!LooksLikePhu(bytes)) return DecayRefusal(file, ByteName(0), "expected \"PQHISTO\"");
  // The version is only required to be present. This test also keeps the unsigned subtraction in
  // the loop from wrapping on a short file.
  if (bytes.size() < kPreambleBytes) return DecayRefusal(file, ByteName(8), "expected the version (8 bytes)");

  Header header;
  std::size_t at = kPreambleBytes;
  for (bool ended = false; !ended;) {
    if (bytes.size() - at < kTagBytes)
      return DecayRefusal(file, ByteName(at), "expected a tag (48 bytes) or \"Header_End\"");
    const char* p = bytes.data() + at;
    // A name that fills all 32 bytes has no NUL, so the length is capped.
    const std::string name(p, strnlen(p, kNameBytes));
    const auto index = static_cast<std::int32_t>(Le32(p + 32));
    const std::uint32_t type = Le32(p + 36);
    const std::uint64_t value = Le64(p + 40);
    if (!KnownType(type)) return DecayRefusal(file, ByteName(at + 36), "expected a tag type of the format");
    const Tag tag{static_cast<PhuTagType>(type), value, at};
    at += kTagBytes;
    if (CarriesBytes(tag.type)) {
      // Compared with what is left rather than as at + value, which a huge length could overflow.
      if (value > bytes.size() - at)
        return DecayRefusal(file, ByteName(tag.at + 40),
                            "the " + TagName(name, index) + " tag's " + std::to_string(value) +
                                " bytes go beyond the end of the file");
      at += static_cast<std::size_t>(value);
    }
    // A repeated name and index keeps the last tag.
    header.tags.insert_or_assign({name, index}, tag);
    if (name == "Header_End") {
      header.end = tag.at;
      ended = true;
    }
  }

  // An absent tag has no offset of its own, so its refusal points at Header_End.
  const std::string endName = ByteName(header.end);
  const auto missing = [&](const std::string& name, std::int32_t i, const char* what) {
    return DecayRefusal(file, endName, "expected " + TagName(name, i) + " (" + what + ") in the header");
  };
  const Tag* countTag = header.Find("HistoResult_NumberOfCurves", -1);
  if (!countTag) countTag = header.Find("HistoResult_NumberOfCurves", 0);
  const auto count = countTag ? Integer(*countTag) : std::nullopt;
  if (!count) return missing("HistoResult_NumberOfCurves", -1, "a whole number");
  if (*count < 1 || *count > kMaxCurves)
    return DecayRefusal(file, ByteName(countTag->at),
                        "expected 1 to " + std::to_string(kMaxCurves) + " curves");

  DecayRead read;
  for (std::int32_t i = 0; i < *count; ++i) {
    const Tag* offsetTag = header.Find("HistResDscr_DataOffset", i);
    const Tag* binsTag = header.Find("HistResDscr_HistogramBins", i);
    const Tag* resolutionTag = header.Find("HistResDscr_MDescResolution", i);
    const Tag* syncTag = header.Find("HistResDscr_SyncRate", i);
    // A tag of an unsuitable type gives no number and is refused as if it were absent.
    const auto offset = offsetTag ? Integer(*offsetTag) : std::nullopt;
    if (!offset) return missing("HistResDscr_DataOffset", i, "a whole number");
    const auto bins = binsTag ? Integer(*binsTag) : std::nullopt;
    if (!bins) return missing("HistResDscr_HistogramBins", i, "a whole number");
    const auto resolution = resolutionTag ? Real(*resolutionTag) : std::nullopt;
    if (!resolution) return missing("HistResDscr_MDescResolution", i, "seconds per bin");
    if (*bins < 1) return DecayRefusal(file, ByteName(binsTag->at), "expected at least one bin");
    // A width in ns that under- or overflows is no width either.
    const double widthNs = *resolution * 1e9;
    // A resolution of 2.5e-11 s gives 0.025 ns.
    if (!(widthNs > 0) || !std::isfinite(widthNs))
      return DecayRefusal(file, ByteName(resolutionTag->at), "expected a resolution above 0 s");
    const auto size = static_cast<std::uint64_t>(bytes.size());
    // The order matters: the sign is tested before the cast, and the offset before the
    // subtraction. Dividing by 4 avoids overflow in bins * 4. With 1000 bytes and offset 900, 25
    // bins fit and 26 are refused.
    if (*offset < 0 || static_cast<std::uint64_t>(*offset) > size ||
        static_cast<std::uint64_t>(*bins) > (size - static_cast<std::uint64_t>(*offset)) / 4)
      return DecayRefusal(file, ByteName(offsetTag->at),
                          "the " + std::to_string(*bins) + " counts of curve " + std::to_string(i) +
                              " at byte " + std::to_string(*offset) + " go beyond the end of the file");
    DecayCurve curve;
    curve.number = std::to_string(i);
    curve.name = file + ":" + curve.number;
    curve.channelWidthNs = widthNs;
    // The rate is optional: an absent, unreadable or non-positive one is left unset, not refused.
    if (syncTag)
      if (const auto rate = Real(*syncTag); rate && *rate > 0) curve.repetitionRateHz = *rate;
    // Comes after the bounds test, so an absurd bin count cannot ask for huge memory.
    curve.counts.reserve(static_cast<std::size_t>(*bins));
    const char* data = bytes.data() + *offset;
    for (std::int64_t k = 0; k < *bins; ++k) curve.counts.push_back(Le32(data + 4 * k));
    read.curves.push_back(std::move(curve));
  }
  return read;
}

}  // namespace morlan
