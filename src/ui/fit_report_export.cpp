/*
 * Builds a fit report as one HTML page and saves it either as that page or printed to PDF. Both
 * forms share the page builder and differ in where the images come from: data URLs inside the
 * HTML, or named resources that the PDF path registers with a text document. The save step picks
 * the form from the chosen name and builds all the bytes in memory before writing them.
 */
#include "ui/fit_report_export.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QUrl>

#include "ui/surface/figure_export.h"
#include "workflows/statistics_text.h"

namespace morlan {
namespace {

constexpr FigureSize kReportFigure{1200, 900, 150};

QString Escaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

QString Pre(const std::string& text) {
  QString shown = QString::fromStdString(text);
  // Pairs must go first: if lone carriage returns were replaced before them, "a\r\nb" would become
  // "a\n\nb" and gain an empty line.
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return QStringLiteral("<pre>") + shown.toHtmlEscaped() + QStringLiteral("</pre>\n");
}

QString Table(const std::vector<std::vector<std::string>>& rows) {
  QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    html += QStringLiteral("<tr>");
    for (const std::string& cell : rows[r]) {
      const QString tag = r == 0 ? QStringLiteral("th") : QStringLiteral("td");
      // Both values go into one arg call, which fills the places in a single pass, so a cell that
      // itself contains "%1" is kept as text.
      html += QStringLiteral("<%1>%2</%1>").arg(tag, Escaped(cell));
    }
    html += QStringLiteral("</tr>\n");
  }
  return html + QStringLiteral("</table>\n");
}

QByteArray FigurePng(const Figure& figure) { return RenderFigure(figure, FigureFormat::Png, kReportFigure); }

}  // namespace

QString FitReportHtml(const FitReportContent& c, const std::vector<QString>& imageNames) {
  QString html = QStringLiteral(
                     "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                     "<style>body { font-family: \"DejaVu Sans\", sans-serif; } "
                     "th { background-color: #e8e8e8; text-align: left; }</style>\n</head>\n<body>\n")
                     .arg(Escaped(c.title));
  html += QStringLiteral("<h1>%1</h1>\n").arg(Escaped(c.title));
  html += QStringLiteral("<h2>Model</h2>\n<p>%1</p>\n").arg(Escaped(c.model));
  html += QStringLiteral("<h2>Data</h2>\n") + Table(c.data);
  html += QStringLiteral("<h2>Report</h2>\n") + Pre(c.report);
  html += QStringLiteral("<h2>Statistics</h2>\n") + Pre(StatisticsText(c.statistics, ""));
  html += QStringLiteral("<h2>Correlation matrix</h2>\n") + Table(CorrelationRows(c.statistics));
  html += QStringLiteral("<h2>Figure</h2>\n");
  for (std::size_t i = 0; i < c.figures.size(); ++i) {
    // A figure is rendered here only when it has no name in the list; with the default empty list
    // that is every figure.
    const QString source = i < imageNames.size()
                               ? imageNames[i]
                               : QStringLiteral("data:image/png;base64,") +
                                     QString::fromLatin1(FigurePng(c.figures[i]).toBase64());
    html += QStringLiteral("<p><img src=\"%1\" width=\"600\"></p>\n").arg(source);
  }
  return html + QStringLiteral("</body>\n</html>\n");
}

QByteArray FitReportBytes(const FitReportContent& content, bool pdf) {
  if (!pdf) return FitReportHtml(content).toUtf8();
  QTextDocument document;
  std::vector<QString> names;
  for (std::size_t i = 0; i < content.figures.size(); ++i) {
    // The names count from 1 ("figure1.png") and must equal the image sources in the page, since
    // the document finds its resources by them. They are registered before the HTML is set.
    names.push_back(QStringLiteral("figure%1.png").arg(i + 1));
    document.addResource(QTextDocument::ImageResource, QUrl(names.back()),
                         QImage::fromData(FigurePng(content.figures[i]), "PNG"));
  }
  document.setHtml(FitReportHtml(content, names));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // The resolution comes before the page size below, because the writer's width and height are
    // in pixels at that resolution. The document is then laid out in pages of just that size.
    writer.setResolution(150);
    writer.setTitle(QString::fromStdString(content.title));
    document.setPageSize(QSizeF(writer.width(), writer.height()));
    document.print(&writer);
  }
  return bytes;
}

bool SaveFitReport(FileDialog& dialog, MessageBox& messages, const FitReportContent& content) {
  const std::optional<std::string> chosen = dialog.AskSave(kReportFilter);
  if (!chosen) return false;
  std::string path = *chosen;
  const QString shown = QString::fromStdString(path);
  // The form is decided once, from the name as chosen: "fit.PDF" stays and gives a PDF, "fit"
  // becomes "fit.html" and gives HTML.
  const bool pdf = shown.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
  if (!pdf && !shown.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) path += ".html";
  std::string failure;
  if (WriteFileAtomically(path, FitReportBytes(content, pdf), &failure)) return true;
  messages.Show("Could not write the report to " + path + ": " + failure + ".");
  return false;
}

}  // namespace morlan
