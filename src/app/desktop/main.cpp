// morlan: the desktop program. `morlan [FILE.mrl]` starts the program and,
// given a document, opens it as "Open" would.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QIcon>
#include <cstdio>

#include "core/numeric_locale.h"
#include "core/version.h"
#include "ui/app_windows.h"

namespace {

constexpr int kUsageError = 2;

// The options of the command line, and those of Qt's application object
// (hidden from the help), so that the whole line is read before that
// object is made: --help, --version and usage errors need no display.
struct CommandLine {
  QCommandLineParser parser;
  QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Displays help on commandline options.")};
  QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Displays version information.")};

  CommandLine() {
    parser.setApplicationDescription(QStringLiteral("Fluorescence-quenching analysis"));
    // Qt's own options are single-dash words ("-platform offscreen").
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qmljsdebugger", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"}) {
      QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
      qt.setFlags(QCommandLineOption::HiddenFromHelp);
      parser.addOption(qt);
    }
    for (const char* name : {"reverse", "widgetcount"}) {
      QCommandLineOption qt(QString::fromLatin1(name));
      qt.setFlags(QCommandLineOption::HiddenFromHelp);
      parser.addOption(qt);
    }
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A Morlan document (.mrl) to open."),
                                 QStringLiteral("[--] [file]"));
  }
};

int UsageError(const QString& message) {
  std::fprintf(stderr, "morlan: %s\nTry 'morlan --help'.\n", qUtf8Printable(message));
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication::setApplicationName(QStringLiteral("Morlan"));
  QApplication::setApplicationVersion(QString::fromLatin1(morlan::kVersion));

  CommandLine line;
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  if (!line.parser.parse(arguments)) return UsageError(line.parser.errorText());
  if (line.parser.isSet(line.help)) {
    // Without an application object the parser cannot know the program's name.
    QString text = line.parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), QStringLiteral("morlan"));
    std::fputs(qUtf8Printable(text), stdout);
    return 0;
  }
  if (line.parser.isSet(line.version)) {
    std::printf("Morlan %s\n", morlan::kVersion);
    return 0;
  }
  const QStringList files = line.parser.positionalArguments();
  if (files.size() > 1) return UsageError(QStringLiteral("only one document, not also \"%1\"").arg(files[1]));

  QApplication app(argc, argv);
  morlan::UseCNumericLocale();
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/morlan/morlan.svg")));
  // Every window stays until Quit; the last one hidden ends nothing.
  QApplication::setQuitOnLastWindowClosed(false);

  morlan::AppWindows windows;
  // The full path, as the file dialog of "Open" gives it.
  if (!files.isEmpty()) windows.OpenDocument(QFileInfo(files.first()).absoluteFilePath().toStdString());
  if (windows.quitting()) return 0;
  return QApplication::exec();
}
