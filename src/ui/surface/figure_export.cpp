#include "ui/surface/figure_export.h"

#include <QString>

#include "core/replace_file.h"
#include "ui/surface/qimage_surface.h"

namespace morlan {

std::optional<FigureFormat> FigureFormatOf(const std::string& path) {
  const QString p = QString::fromStdString(path);
  if (p.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) return FigureFormat::Png;
  if (p.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive)) return FigureFormat::Svg;
  if (p.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) return FigureFormat::Pdf;
  return std::nullopt;
}

QByteArray RenderFigure(const Figure& figure, FigureFormat format, FigureSize size, FigurePanels panels,
                        const std::string& title) {
  if (size.width < 1 || size.height < 1 || size.width > kMaxFigurePixels || size.height > kMaxFigurePixels ||
      size.dpi < kMinFigureDpi || size.dpi > kMaxFigureDpi)
    return {};
  const double twipsPerPixel = 1440.0 / size.dpi;
  QImageSurface surface(twipsPerPixel);
  surface.Resize(size.width * twipsPerPixel, size.height * twipsPerPixel);
  DrawFigure(figure, surface, panels);
  switch (format) {
    case FigureFormat::Png:
      return surface.PngBytes();
    case FigureFormat::Svg:
      return surface.SvgBytes(title);
    case FigureFormat::Pdf:
      return surface.PdfBytes(title);
  }
  return {};
}

bool WriteFileAtomically(const std::string& path, const QByteArray& bytes, std::string* failure) {
  const auto wrong =
      ReplaceFileContents(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  if (wrong && failure) *failure = *wrong;
  return !wrong;
}

bool ExportFigure(const Figure& figure, const std::string& path, FigureSize size, FigurePanels panels,
                  const std::string& title, std::string* failure) {
  const auto format = FigureFormatOf(path);
  if (!format) {
    if (failure) *failure = "the name ends in none of .png, .svg and .pdf";
    return false;
  }
  const QByteArray bytes = RenderFigure(figure, *format, size, panels, title);
  if (bytes.isEmpty()) {
    if (failure) *failure = "the figure cannot be drawn at that size";
    return false;
  }
  return WriteFileAtomically(path, bytes, failure);
}

}  // namespace morlan
