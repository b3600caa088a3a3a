#include "support/recording_platform.h"

#include <cstdio>

namespace morlan {
namespace {
std::string Hex(Colour c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", RedOf(c), GreenOf(c), BlueOf(c));
  return buf;
}
std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}
}  // namespace

void RecordingSurface::Clear() {
  calls.clear();
  calls.push_back("clear");
  posX = posY = 0;
}

void RecordingSurface::Line(double x1, double y1, double x2, double y2, Colour colour) {
  calls.push_back("line " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Hex(colour));
}

void RecordingSurface::Point(double x, double y, Colour colour) {
  calls.push_back("point " + Num(x) + " " + Num(y) + " " + Hex(colour));
}

void RecordingSurface::Rectangle(double x1, double y1, double x2, double y2, Colour colour) {
  calls.push_back("box " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Hex(colour) +
                  " fill " + std::to_string(fillStyle) + " " + Hex(fillColour));
}

void RecordingSurface::FilledRectangle(double x1, double y1, double x2, double y2, Colour colour) {
  calls.push_back("fill " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + Hex(colour));
}

void RecordingSurface::Circle(double x, double y, double radius, Colour outline) {
  calls.push_back("circle " + Num(x) + " " + Num(y) + " " + Num(radius) + " " + Hex(outline) + " fill " +
                  std::to_string(fillStyle) + " " + Hex(fillColour));
}

void RecordingSurface::Print(const std::string& text) {
  calls.push_back("text " + Num(posX) + " " + Num(posY) + " " + text);
}

}  // namespace morlan
