// Reading back what a RecordingSurface recorded: each call is a line of
// text, "line x1 y1 x2 y2 #rrggbb", "circle x y r #rrggbb fill s #rrggbb",
// "text x y label", "clear" and so on.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/recording_platform.h"

namespace morlan::test {

struct Call {
  std::string kind;
  std::vector<double> numbers;  // the coordinates (and radius) in order
  std::string colour;           // "#rrggbb" of the outline or line
  std::string rest;             // text of a label; fill part of a circle or box
};

inline Call Parse(const std::string& line) {
  Call c;
  std::istringstream in(line);
  in >> c.kind;
  if (c.kind == "text") {
    double x = 0, y = 0;
    in >> x >> y;
    c.numbers = {x, y};
    std::getline(in, c.rest);
    if (!c.rest.empty() && c.rest[0] == ' ') c.rest.erase(0, 1);
    return c;
  }
  std::string word;
  while (in >> word) {
    if (word[0] == '#') {
      c.colour = word;
      std::getline(in, c.rest);
      if (!c.rest.empty() && c.rest[0] == ' ') c.rest.erase(0, 1);
      break;
    }
    c.numbers.push_back(std::stod(word));
  }
  return c;
}

inline std::vector<Call> Calls(const RecordingSurface& s, const std::string& kind = {}) {
  std::vector<Call> out;
  for (const std::string& line : s.calls) {
    Call c = Parse(line);
    if (kind.empty() || c.kind == kind) out.push_back(std::move(c));
  }
  return out;
}

inline std::vector<std::string> Labels(const RecordingSurface& s) {
  std::vector<std::string> out;
  for (const Call& c : Calls(s, "text")) out.push_back(c.rest);
  return out;
}

inline constexpr char kGrey[] = "#c0c0c0";
inline constexpr char kBlack[] = "#000000";

// Grey grid lines that are horizontal (y1 == y2) or vertical (x1 == x2).
inline std::vector<Call> GridLines(const RecordingSurface& s, bool horizontal) {
  std::vector<Call> out;
  for (const Call& c : Calls(s, "line"))
    if (c.colour == kGrey && (horizontal ? c.numbers[1] == c.numbers[3] : c.numbers[0] == c.numbers[2]))
      out.push_back(c);
  return out;
}

}  // namespace morlan::test
