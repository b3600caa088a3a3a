// morlan: the desktop program. `morlan [FILE.mrl]` starts the program and,
// given a document, opens it as "Open" would.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>

#include "core/temporary_files.h"
#include "core/version.h"
#include "ui/app_windows.h"

int main(int argc, char** argv) {
  morlan::RemoveTemporaryFilesOnSignals();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morlan"));
  QApplication::setApplicationVersion(QString::fromLatin1(morlan::kVersion));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/morlan/morlan.svg")));
  // Every window stays until Quit; the last one hidden ends nothing.
  QApplication::setQuitOnLastWindowClosed(false);

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Fluorescence-quenching analysis"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A Morlan document (.mrl) to open."),
                               QStringLiteral("[file]"));
  parser.process(app);

  morlan::AppWindows windows;
  const QStringList files = parser.positionalArguments();
  // The full path, as the file dialog of "Open" gives it.
  if (!files.isEmpty()) windows.OpenDocument(QFileInfo(files.first()).absoluteFilePath().toStdString());
  if (windows.quitting()) return 0;
  return QApplication::exec();
}
