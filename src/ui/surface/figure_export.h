// Export of a plot's figure view (plotting/figure_builder.h) to PNG, SVG
// and PDF, and the file writing every export goes through.
#pragma once

#include <QByteArray>
#include <optional>
#include <string>

#include "plotting/figure.h"
#include "plotting/figure_builder.h"

namespace morlan {

enum class FigureFormat { Png, Svg, Pdf };

// By the path's extension (".png", ".svg", ".pdf", any case).
std::optional<FigureFormat> FigureFormatOf(const std::string& path);

// The figure's size in pixels and its resolution: the PNG has these
// pixels and dots per inch; SVG and PDF have the same physical size.
struct FigureSize {
  int width = 1600;
  int height = 1200;
  int dpi = 300;
};
// Per side: a figure of 10000 x 10000 already takes 400 MB to draw.
inline constexpr int kMaxFigurePixels = 10000;
inline constexpr int kMinFigureDpi = 30;
inline constexpr int kMaxFigureDpi = 2400;

// The file's bytes; empty when the size is out of range or rendering
// failed. A Qt GUI application must exist (for the fonts).
QByteArray RenderFigure(const Figure& figure, FigureFormat format, FigureSize size,
                        FigurePanels panels = FigurePanels::All, const std::string& title = {});

// Writes `bytes` to `path` through ReplaceFileContents (core/replace_file.h).
// False on failure, with the reason in `failure` when given.
bool WriteFileAtomically(const std::string& path, const QByteArray& bytes, std::string* failure = nullptr);

// RenderFigure in the format of the path's extension, then written. False
// for an unknown extension or on failure, with the reason in `failure`.
bool ExportFigure(const Figure& figure, const std::string& path, FigureSize size,
                  FigurePanels panels = FigurePanels::All, const std::string& title = {},
                  std::string* failure = nullptr);

}  // namespace morlan
