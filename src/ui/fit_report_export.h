// A fit report to keep: the constants as tab-separated text for a
// spreadsheet, and the whole fit (data, model, report, statistics,
// correlation matrix, figure with its residuals) as an HTML or PDF file,
// from the same report and statistics text morlan-batch prints.
#pragma once

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "core/platform.h"
#include "plotting/figure.h"
#include "workflows/statistics_text.h"

namespace morlan {

inline constexpr char kReportFilter[] = "HTML Document (*.html) |*.html|PDF Document (*.pdf) |*.pdf";

// What a saved report holds.
struct FitReportContent {
  std::string title;                           // "Stern-Volmer Analyzer", "DecayCurveAnalyzer"
  std::string model;                           // "Model 3 (1-step Quenching)"
  std::vector<std::vector<std::string>> data;  // the data sheet's used block, labels included
  std::string report;                          // the analyzer's report box
  FitStatistics statistics;
  std::vector<Figure> figures;  // the fit's figure views, each drawn with its residuals
};

// The whole report as an HTML page; the figures as PNG images inside it
// (data URLs) or, with `imageNames`, by those names (for a document that
// supplies them as resources).
QString FitReportHtml(const FitReportContent& content, const std::vector<QString>& imageNames = {});

// The bytes of the report as HTML or, for a path ending in ".pdf", as a PDF
// document of A4 pages. A Qt GUI application must exist (for the fonts).
QByteArray FitReportBytes(const FitReportContent& content, bool pdf);

// "Save report...": asks for the path (".html" appended when it ends in
// neither ".html" nor ".pdf") and writes the report there; "Could not write
// the report to <path>: <reason>." when that fails. True when written.
bool SaveFitReport(FileDialog& dialog, MessageBox& messages, const FitReportContent& content);

}  // namespace morlan
