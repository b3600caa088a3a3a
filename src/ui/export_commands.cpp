#include "ui/export_commands.h"

#include <QString>

#include "plotting/figure_csv.h"

namespace morlan {
namespace {

bool HasSuffix(const std::string& path, const char* suffix) {
  return QString::fromStdString(path).endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

}  // namespace

bool ExportCsv(FileDialog& dialog, MessageBox& messages, const std::string& text) {
  std::optional<std::string> chosen = dialog.AskSave(kCsvFilter);
  if (!chosen) return false;
  std::string path = *chosen;
  if (!HasSuffix(path, ".csv")) path += ".csv";
  std::string failure;
  if (WriteFileAtomically(path, QByteArray::fromStdString(text), &failure)) return true;
  messages.Show("Could not write the table to " + path + ": " + failure + ".");
  return false;
}

bool ExportFigureView(FileDialog& dialog, MessageBox& messages, const FigureSizeAsker& askSize,
                      const Figure& figure, const std::string& title) {
  std::optional<std::string> chosen = dialog.AskSave(kFigureFilter);
  if (!chosen) return false;
  std::string path = *chosen;
  std::string failure;
  if (HasSuffix(path, ".csv")) {
    if (WriteFileAtomically(path, QByteArray::fromStdString(FigureCsv(figure)), &failure)) return true;
    messages.Show("Could not write the figure to " + path + ": " + failure + ".");
    return false;
  }
  if (!FigureFormatOf(path)) path += ".png";
  const FigureFormat format = *FigureFormatOf(path);
  const std::optional<FigureSize> size = askSize ? askSize(format) : FigureSize{};
  if (!size) return false;
  if (ExportFigure(figure, path, *size, FigurePanels::All, title, &failure)) return true;
  messages.Show("Could not write the figure to " + path + ": " + failure + ".");
  return false;
}

}  // namespace morlan
