// The export commands of the plot and table windows and the result table:
// ask for a path, write the file, report a failure in one message.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/platform.h"
#include "plotting/figure.h"
#include "ui/surface/figure_export.h"

namespace morlan {

inline constexpr char kCsvFilter[] = "CSV Files (*.csv) |*.csv";
inline constexpr char kFigureFilter[] =
    "PNG Image (*.png) |*.png|SVG Drawing (*.svg) |*.svg|PDF Document (*.pdf) |*.pdf|"
    "CSV Files (*.csv) |*.csv";

// Asks for a ".csv" path (appended when the name lacks it) and writes
// `text` there; "Could not write the table to <path>: <reason>." when that
// fails.
// True when written.
bool ExportCsv(FileDialog& dialog, MessageBox& messages, const std::string& text);

// Asks for a path (".png" appended when the name has none of the four
// extensions); for ".csv" writes the figure's data (plotting/figure_csv.h),
// otherwise asks for the size (nothing: cancelled) and writes the figure's
// view in the path's format; "Could not write the figure to <path>:
// <reason>." when that fails. True when written.
using FigureSizeAsker = std::function<std::optional<FigureSize>(FigureFormat format)>;
bool ExportFigureView(FileDialog& dialog, MessageBox& messages, const FigureSizeAsker& askSize,
                      const Figure& figure, const std::string& title);

}  // namespace morlan
