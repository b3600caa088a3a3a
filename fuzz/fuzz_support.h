// What the fuzz targets share: a message box that counts, a drawing surface
// that draws nothing, scratch files and the report of a broken promise.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/platform.h"
#include "document/document.h"

namespace morlan::fuzz {

class CountingMessageBox : public MessageBox {
 public:
  void Show(const std::string&) override { ++count; }
  std::size_t count = 0;
};

// A plot surface of the usual plot-window size that keeps nothing.
class NullSurface : public DrawingSurface {
 public:
  void Clear() override {}
  double Width() const override { return width_; }
  double Height() const override { return height_; }
  void Resize(double width, double height) override {
    width_ = width;
    height_ = height;
  }
  void Line(double, double, double, double, Colour) override {}
  void Point(double, double, Colour) override {}
  void Rectangle(double, double, double, double, Colour) override {}
  void FilledRectangle(double, double, double, double, Colour) override {}
  void SetFillColour(Colour) override {}
  void SetFillStyle(int) override {}
  void Circle(double, double, double, Colour) override {}
  void SetFontSize(double) override {}
  void SetDrawingPosition(double, double) override {}
  void Print(const std::string&) override {}
  double TwipsPerPixel() const override { return 15; }
  void SetPersistent(bool) override {}
  void CopyImageToClipboard() override {}

 private:
  double width_ = 6000;
  double height_ = 6000;
};

// One file per fuzzing process and purpose (fork-mode workers end without
// running exit handlers, so each input removes its own).
inline std::string ScratchFile(const char* purpose) {
  return "/tmp/" + std::string(purpose) + "-" + std::to_string(::getpid()) + ".mrl";
}

inline bool WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool complete = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && complete;
}

// The document a start-up worksheet writes once `doc` is applied to it and
// its model selected.
inline std::string WriteApplied(const Document& doc) {
  Worksheet ws;
  ws.LoadMainWindow();
  ApplyDocument(ws, doc);
  if (doc.Model) ws.Model = *doc.Model;
  return WriteDocument(ws);
}

[[noreturn]] inline void Broken(const char* target, const char* promise) {
  std::fprintf(stderr, "%s: %s\n", target, promise);
  std::abort();
}

}  // namespace morlan::fuzz
