#include "decays/block_text.h"

#include <cctype>
#include <optional>
#include <vector>

#include "decays/text_lines.h"

namespace morlan {
namespace {

using decay_text::LineName;
using decay_text::Trim;

// `line` (trimmed) starts with `word`, compared without regard to case.
bool StartsWithWord(std::string_view line, std::string_view word) {
  line = Trim(line);
  if (line.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(line[i])) != word[i]) return false;
  return true;
}

}  // namespace

bool LooksLikeBlockText(std::string_view bytes) {
  for (std::string_view line : decay_text::Lines(bytes))
    if (StartsWithWord(line, "*BLOCK")) return true;
  return false;
}

DecayRead ReadBlockText(std::string_view bytes, const std::string& file) {
  const std::vector<std::string_view> lines = decay_text::Lines(bytes);
  DecayRead read;
  std::optional<DecayCurve> open;
  std::size_t openedAt = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = Trim(lines[i]);
    if (StartsWithWord(line, "*BLOCK")) {
      if (open) return DecayRefusal(file, LineName(i), "expected *END before the next *BLOCK");
      std::string_view number = Trim(line.substr(6));
      open = DecayCurve{};
      open->number = number.empty() ? std::to_string(read.curves.size() + 1) : std::string(number);
      open->name = file + ":" + open->number;
      openedAt = i;
      continue;
    }
    if (!open) continue;
    if (StartsWithWord(line, "*END")) {
      if (open->counts.empty()) return DecayRefusal(file, LineName(i), "expected counts before *END");
      read.curves.push_back(std::move(*open));
      open.reset();
      continue;
    }
    if (line.empty()) continue;
    const auto count = decay_text::Number(line);
    if (!count) return DecayRefusal(file, LineName(i), "expected one count per line");
    if (*count < 0) return DecayRefusal(file, LineName(i), "a count cannot be negative");
    open->counts.push_back(*count);
  }
  if (open)
    return DecayRefusal(file, LineName(lines.size() - 1),
                        "expected *END for the *BLOCK of " + LineName(openedAt));
  if (read.curves.empty()) return DecayRefusal(file, "", "expected a *BLOCK ... *END");
  return read;
}

}  // namespace morlan
